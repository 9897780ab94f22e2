"""What each PSD reader shows of a set of files, from one process (or one launch) per reader: its
layers that are no group, bottom first, each with its name, its box and its pixels, and the merged
image or the picture it composes.

    shown = READERS["ag-psd"](paths, workdir)   # a Shown, or a str saying why it failed, per path
    shown[0].layers[0].name, .box, .rgba           # box (left, top, right, bottom); rgba straight, of the box
    shown[0].picture                               # (h, w, 4) or (h, w, 3); None where the reader gives none

Readers give 8 or 16-bit values (uint8, uint16) as they deliver them.
"""
import dataclasses
import json
import os
import subprocess
from typing import List, Optional

import numpy as np
import OpenImageIO as oiio
from psd_tools import PSDImage

from image_headers import header_of, new_header
from paint_programs import gimp_psd_contents, krita_psd_contents, leaves

NPM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "npm")
TIMEOUT = 600


@dataclasses.dataclass
class ShownLayer:
    name: str
    box: tuple
    rgba: np.ndarray


@dataclasses.dataclass
class Shown:
    layers: List[ShownLayer]
    picture: Optional[np.ndarray]
    picture_is_merged: bool  # the file's merged image, rather than the layers composed by the reader


def _cropped(name, box, canvas_rgba):
    left, top, right, bottom = box
    return ShownLayer(name, box, canvas_rgba[top:bottom, left:right])


def psd_tools(paths, workdir):
    shown = []
    for path in paths:
        psd = PSDImage.open(path)
        scale = 65535 if psd.depth == 16 else 255
        dtype = np.uint16 if psd.depth == 16 else np.uint8

        def pixels(layer):
            values = layer.numpy()  # None for a layer without pixels
            left, top, right, bottom = layer.bbox
            return np.zeros((bottom - top, right - left, 4), dtype) if values is None else np.round(values * scale).astype(dtype)
        layers = [ShownLayer(layer.name, layer.bbox, pixels(layer)) for layer in psd.descendants() if not layer.is_group()]
        shown.append(Shown(layers, np.round(psd.numpy() * scale).astype(dtype), True))
    return shown


def _straight_input(path):
    """OpenImageIO's reader of `path`, leaving colour straight rather than multiplied by alpha."""
    config = new_header()
    config.attribute("oiio:UnassociatedAlpha", 1)
    return oiio.ImageInput.open(path, config)


def _read_pam(path):
    """A PAM file's pixels, (height, width, depth), uint8 or uint16 as its MAXVAL says."""
    with open(path, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in data[:end].split(b"\n")[1:] if b" " in line)
    shape = (int(fields[b"HEIGHT"]), int(fields[b"WIDTH"]), int(fields[b"DEPTH"]))
    dtype = ">u2" if int(fields[b"MAXVAL"]) > 255 else np.uint8
    return np.frombuffer(data, dtype, offset=end + 7).reshape(shape).astype(np.uint16 if dtype == ">u2" else np.uint8)


def _subimage_name(header):
    """OpenImageIO gives a layer the record's own name, in Windows-1252, which its Python binding
    cannot decode outside ASCII."""
    try:
        return header.getattribute("oiio:subimagename") or ""
    except UnicodeDecodeError:
        return "(not UTF-8)"


def openimageio(paths, workdir):
    """Subimage 0 is the merged image, the others the layers, bottom first."""
    shown = []
    for path in paths:
        image = _straight_input(path)
        if image is None:
            shown.append(oiio.geterror())
            continue
        subimages = []
        while image.seek_subimage(len(subimages), 0):
            header = header_of(image)
            pixels = image.read_image("uint16" if header.format == oiio.UINT16 else "uint8")
            box = (header.x, header.y, header.x + header.width, header.y + header.height)
            if pixels is None:  # a group's record, as a subimage without pixels
                pixels = np.zeros((0, 0, 4), np.uint8)
            subimages.append((_subimage_name(header), box, pixels))
        image.close()
        shown.append(Shown([ShownLayer(*subimage) for subimage in subimages[1:]], subimages[0][2], True))
    return shown


def imagemagick(paths, workdir):
    """One convert for all files: frame 0 of each is its merged image, the others its layers. Where
    it refuses one (Debian's policy takes no image wider than 16,000 pixels), each file alone."""
    folder = os.path.join(workdir, "imagemagick")
    os.makedirs(folder)
    listing = os.path.join(folder, "frames.txt")
    done = subprocess.run(["convert", *paths, "-set", "tessary:source", "%i", "-format", "%[tessary:source]\t%[scene]\t%X\t%Y\t%w\t%h\t%[label]\n", "-write", "info:" + listing,
                           "+adjoin", os.path.join(folder, "frame-%d.pam")],
                          capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode != 0:
        if len(paths) == 1:
            return [done.stderr.strip()]
        return [imagemagick([path], os.path.join(workdir, str(k)))[0] for k, path in enumerate(paths)]
    frames = {path: [] for path in paths}
    with open(listing, encoding="utf-8", errors="surrogateescape") as f:
        for number, line in enumerate(f):
            path, _, x, y, width, height, label = line.rstrip("\n").split("\t")
            box = (int(x), int(y), int(x) + int(width), int(y) + int(height))
            frames[path].append((label, box, _read_pam(os.path.join(folder, "frame-%d.pam" % number))))
    return [Shown([ShownLayer(*frame) for frame in frames[path][1:]], frames[path][0][2], True) for path in paths]


def _paint_program(contents):
    """A reader of what a paint program opened: each image's leaf layers, bottom first, and the
    picture it composes of them (Krita's box bounds a layer's pixels that are not clear)."""
    def read(paths, workdir):
        shown = []
        for image in contents(paths, workdir, layer_pixels=True, keep_errors=True):
            if isinstance(image, Exception):
                shown.append(str(image))
                continue
            layers = [_cropped(layer.name, (layer.offsets[0], layer.offsets[1], layer.offsets[0] + layer.size[0],
                                            layer.offsets[1] + layer.size[1]), layer.pixels)
                      for layer in reversed(leaves(image.layers))]
            shown.append(Shown(layers, image.picture, False))
        return shown
    return read


gimp = _paint_program(gimp_psd_contents)
krita = _paint_program(krita_psd_contents)


def _node_reader(script):
    def read(paths, workdir):
        if not os.path.isdir(os.path.join(NPM, "node_modules")):
            raise AssertionError("tests/npm has no node_modules: scripts/install-deps.sh test installs them")
        folder = os.path.join(workdir, script)
        os.makedirs(folder)
        done = subprocess.run(["node", os.path.join(NPM, script), folder, *paths], capture_output=True, text=True,
                              timeout=TIMEOUT)
        shown = []
        for k in range(len(paths)):
            result_path = os.path.join(folder, "%d.json" % k)
            if not os.path.exists(result_path):
                shown.append("node %s did not get to it (exit %d): %s" % (script, done.returncode, done.stderr[-2000:]))
                continue
            with open(result_path) as f:
                result = json.load(f)
            if "error" in result:
                shown.append(result["error"])
                continue
            layers = []
            for layer in result["layers"]:
                left, top, right, bottom = layer["box"]
                layers.append(ShownLayer(layer["name"], tuple(layer["box"]),
                                         _raw(folder, layer["data"], (bottom - top, right - left))))
            merged = result["merged"]
            shown.append(Shown(layers, None if merged is None else _raw(folder, merged, None), True))
        return shown
    return read


def _raw(folder, data, shape):
    values = np.fromfile(os.path.join(folder, data["file"]), np.uint16 if data["bits"] == 16 else np.uint8)
    return values.reshape(*shape, 4) if shape else values.reshape(-1, 4)


READERS = {
    "psd-tools": psd_tools,
    "OpenImageIO": openimageio,
    "ImageMagick": imagemagick,
    "GIMP": gimp,
    "Krita": krita,
    "ag-psd": _node_reader("read_ag_psd.mjs"),
    "psd.js": _node_reader("read_psd_js.mjs"),
    "@webtoon/psd": _node_reader("read_webtoon_psd.mjs"),
}
