"""OpenImageIO as a second RLA writer and reader for the tests: it writes studio-layout files of
its own, and its read-back of colour, matte and aux channels is what tessary's layers must show."""
import os
import shutil
import subprocess
import tempfile

import numpy as np

from max_rla_writer import HEADER_SIZE, Layout, Scene, unpack_header
from image_headers import new_header

try:
    import OpenImageIO as oiio
except ImportError:  # the tests that need it say so and skip
    oiio = None


def available():
    return oiio is not None and shutil.which("oiiotool") is not None


def depth_of(storage_type, bits):
    if storage_type == 4:
        return "f32"
    return {8: "u8", 10: "u10", 16: "u16", 32: "u32"}[bits]


LARGEST = {"u8": 255, "u10": 1023, "u16": 65535, "u32": 4294967295}


def fractions(values, depth):
    """Stored values as fractions of the depth's largest value."""
    return values.astype(np.float64) / LARGEST.get(depth, 1)


def step(depth):
    """How far a stored value may lie from the fraction it was made from (OpenImageIO does not
    always round to the nearest)."""
    return 1.0 / LARGEST[depth] + 1e-9 if depth in LARGEST else 0.0


def write_with_oiiotool(path, colour, matte, ids, colour_format, id_format="uint16"):
    """An RLA written by oiiotool from float colour and matte (0..1) and integer IDs, with
    `-d COLOUR_FORMAT -d ID=ID_FORMAT`. oiiotool turns the picture into the colour format before it
    writes the ID channel, so the IDs go in as fractions of that format's largest value."""
    height, width = ids.shape
    largest = {"uint8": 255.0, "uint10": 1023.0}.get(colour_format, 65535.0)
    pixels = np.dstack((colour, matte, ids / largest)).astype(np.float32)
    image_format = new_header(width, height, 5, "float")
    image_format.channelnames = ("R", "G", "B", "A", "ID")
    image_format.alpha_channel = 3
    buf = oiio.ImageBuf(image_format)
    buf.set_pixels(oiio.ROI(), pixels)
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "source.exr")
        if not buf.write(source):
            raise RuntimeError(buf.geterror())
        subprocess.run(["oiiotool", source, "-d", colour_format, "-d", "ID=" + id_format, "-o", path],
                       check=True, capture_output=True, timeout=60)


def read_back(path):
    """(Layout, Scene) as OpenImageIO reads the file, or None when it refuses it. Integer channels
    come back as the stored integers, floats as stored."""
    with open(path, "rb") as f:
        header = unpack_header(f.read(HEADER_SIZE))
    colour = depth_of(header["colour_type"], header["colour_bits"])
    matte = depth_of(header["matte_type"], header["matte_bits"]) if header["matte_count"] else None
    aux_count = header["aux_count"]
    aux = depth_of(header["aux_type"], header["aux_bits"]) if aux_count else "u16"
    image = oiio.ImageInput.open(path)
    if image is None:
        oiio.geterror()
        return None
    try:
        def channels(first, count, depth):
            if depth == "u10":  # OpenImageIO widens 10 bits its own way; fractions give the stored values
                values = image.read_image(0, 0, first, first + count, "double")
                return np.round(values * 1023).astype(np.uint16)
            kind = {"u8": "uint8", "u16": "uint16", "u32": "uint32", "f32": "float"}[depth]
            return image.read_image(0, 0, first, first + count, kind)

        read_colour = channels(0, 3, colour)
        read_matte = channels(3, 1, matte)[..., 0] if matte else None
        start = 3 + (1 if matte else 0)
        read_aux = channels(start, aux_count, aux) if aux_count else None
    finally:
        image.close()
    layout = Layout(max_style=False, colour=colour, matte=matte, aux_count=aux_count, aux=aux,
                    aux_description=header["aux_description"].decode("latin-1"))
    return layout, Scene(read_colour, read_matte, {}, read_aux)
