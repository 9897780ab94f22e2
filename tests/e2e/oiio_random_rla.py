"""Random RLA files of the standard layout, written and read back by OpenImageIO, for the
differential test (test_oiio_differential.py). Each case is made from its seed alone:

    python3 oiio_random_rla.py SEED OUT.rla     # writes the case's file and says what it holds

Colour is grey or RGB, 8 or 16 bits or float, with or without a matte of the colour's format;
the IDs are an 8 or 16-bit aux channel; the data window is equal to, inside, across the edges of
or larger than the display window, at positive and negative origins. Arrays are top row first.
"""
import dataclasses
import os
import subprocess
import sys
from typing import Optional

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oiio_files  # noqa: E402
from max_rla_writer import HEADER_SIZE, unpack_header  # noqa: E402
from image_headers import new_header  # noqa: E402

oiio = oiio_files.oiio


@dataclasses.dataclass(frozen=True)
class Layout:
    colour: str      # "uint8", "uint16" or "float"; the matte, when there is one, is the same
    colours: int     # 1 (grey) or 3
    matte: bool
    ids: str         # the aux channel: "uint8" or "uint16"

    def __str__(self):
        return "%s %s, %s, %s IDs" % (self.colour, "grey" if self.colours == 1 else "RGB",
                                      "matte" if self.matte else "no matte", self.ids)

    @property
    def id_limit(self):
        # OpenImageIO 2.4 passes a 16-bit aux channel through 8 bits unless the matte is float:
        # larger IDs come out cut to 255.
        return 65535 if self.ids == "uint16" and self.colour == "float" and self.matte else 255


def _layouts():
    layouts = []
    for colour in ("uint8", "uint16", "float"):
        for colours in (1, 3):
            for matte in (True, False):
                for ids in ("uint8", "uint16"):
                    if colour == "uint16" and ids == "uint16":
                        continue  # OpenImageIO 2.4 hangs reading such a file
                    if colour == "uint8" and ids == "uint8" and colours == 1 and matte:
                        continue  # three channels of one format are RGB to OpenImageIO's writer
                    layouts.append(Layout(colour, colours, matte, ids))
    return layouts


LAYOUTS = _layouts()
# Where the data window lies on the display window.
SHAPES = ("equal", "inside", "across the edges", "overscan")


@dataclasses.dataclass
class Windows:
    """The header's windows, signed, y growing upwards: (left, right, bottom, top)."""
    full: tuple
    active: tuple

    @property
    def canvas(self):
        left, right, bottom, top = self.full
        return right - left + 1, top - bottom + 1

    @property
    def size(self):
        left, right, bottom, top = self.active
        return right - left + 1, top - bottom + 1

    @property
    def column(self):
        """The canvas column of the file's first column."""
        return self.active[0] - self.full[0]

    @property
    def row(self):
        """The canvas row (0 at the top) of the file's top row. Rows go by the bottom edges
        counted downwards, as OpenImageIO writes and reads region files; turning y over within
        the full window instead (full top - active top) agrees only where the data window is as
        tall as the full window."""
        return self.full[2] - self.active[2]

    def held(self):
        """(canvas rows, canvas columns, file rows, file columns) as slices: the pixels in both
        windows."""
        (canvas_width, canvas_height), (width, height) = self.canvas, self.size
        top, left = max(self.row, 0), max(self.column, 0)
        bottom = max(min(self.row + height, canvas_height), top)
        right = max(min(self.column + width, canvas_width), left)
        return (slice(top, bottom), slice(left, right),
                slice(top - self.row, bottom - self.row), slice(left - self.column, right - self.column))

    def __str__(self):
        return "data %dx%d at column %d row %d of a %dx%d canvas; header full %s active %s" % (
            *self.size, self.column, self.row, *self.canvas, self.full, self.active)


@dataclasses.dataclass
class Read:
    """OpenImageIO's read of a file."""
    header: dict
    origin: tuple                 # where OpenImageIO places the data: (column, row) on the canvas
    colour: np.ndarray            # (h, w, colours) as 16-bit values
    matte: Optional[np.ndarray]   # (h, w) as 16-bit values
    ids: np.ndarray               # (h, w)
    colour_as_stored: np.ndarray  # as floats, to hold against what was asked
    matte_as_stored: Optional[np.ndarray]


@dataclasses.dataclass
class Case:
    seed: int
    layout: Layout
    shape: str
    windows: Windows
    ids: np.ndarray              # (h, w) as asked
    colour: np.ndarray           # (h, w, colours) floats as asked
    matte: Optional[np.ndarray]  # (h, w) floats as asked
    path: str = ""
    read: Optional[Read] = None
    problem: str = ""            # what OpenImageIO did not write as asked

    def __str__(self):
        return "seed %d: %s; %s, %s" % (self.seed, self.layout, self.shape, self.windows)


# ----- Making a case -----

def _windows(rng, shape):
    # OpenImageIO 2.4 writes a row of one pixel wrongly (see make_case), so every data window is
    # at least two pixels wide.
    canvas_width, canvas_height = int(rng.integers(2, 41)), int(rng.integers(1, 31))
    if shape == "equal":
        width, height, column, row = canvas_width, canvas_height, 0, 0
    elif shape == "inside":
        while True:
            width, height = int(rng.integers(2, canvas_width + 1)), int(rng.integers(1, canvas_height + 1))
            if (width, height) != (canvas_width, canvas_height) or canvas_width * canvas_height == 2:
                break
        column, row = int(rng.integers(0, canvas_width - width + 1)), int(rng.integers(0, canvas_height - height + 1))
    elif shape == "across the edges":
        while True:
            width, height = int(rng.integers(2, canvas_width + 9)), int(rng.integers(1, canvas_height + 9))
            column, row = int(rng.integers(1 - width, canvas_width)), int(rng.integers(1 - height, canvas_height))
            if column < 0 or row < 0 or column + width > canvas_width or row + height > canvas_height:
                break
    else:  # overscan: a margin of 0 to 6 pixels on each side, at least one of them wider than 0
        while True:
            margins = rng.integers(0, 7, 4)
            if margins.any():
                break
        width, height = canvas_width + int(margins[0] + margins[1]), canvas_height + int(margins[2] + margins[3])
        column, row = -int(margins[0]), -int(margins[2])
    # The display window's left and bottom edges, at times negative, and so the data window's.
    left, bottom = (int(v) for v in rng.integers(-40, 41, 2))
    active_left, active_bottom = left + column, bottom - row
    return Windows((left, left + canvas_width - 1, bottom, bottom + canvas_height - 1),
                   (active_left, active_left + width - 1, active_bottom, active_bottom + height - 1))


def _between_steps(values, rng):
    """Floats that lie between two 16-bit steps, well away from the half-way point, so that any
    rounding to 16 bits, OpenImageIO's or the converter's, gives the same value."""
    steps = np.floor(np.clip(values, 0, 1) * 65534)
    return ((steps + rng.choice([0.2, 0.3, 0.7, 0.8], values.shape)) / 65535).astype(np.float32)


def make_case(seed):
    """The case of a seed; consecutive seeds take every layout with every shape in turn (their
    counts have no common factor)."""
    rng = np.random.default_rng(seed)
    layout, shape = LAYOUTS[seed % len(LAYOUTS)], SHAPES[seed % len(SHAPES)]
    windows = _windows(rng, shape)
    width, height = windows.size
    # A few objects as rectangles and discs over a backdrop, which reach past the canvas at
    # times, and single pixels of any of them.
    count = int(rng.integers(2, 8))
    pool = rng.choice(layout.id_limit + 1, count, replace=False)
    if rng.random() < 0.5 and 0 not in pool:
        pool[0] = 0
    ids = np.full((height, width), pool[0], np.int64)
    y, x = np.mgrid[0:height, 0:width]
    for object_id in pool[1:]:
        cx, cy = rng.uniform(-2, width + 2), rng.uniform(-2, height + 2)
        rx, ry = rng.uniform(0.5, max(1.0, width / 3)), rng.uniform(0.5, max(1.0, height / 3))
        if rng.random() < 0.5:
            inside = (np.abs(x + 0.5 - cx) <= rx) & (np.abs(y + 0.5 - cy) <= ry)
        else:
            inside = ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1
        ids[inside] = object_id
    noisy = rng.random((height, width)) < 0.04
    ids[noisy] = rng.choice(pool, int(noisy.sum()))
    # Each object flat, so that rows hold runs, and literals where pixels vary.
    flat = {int(i): rng.random(layout.colours) for i in pool}
    colour = np.array([flat[int(i)] for i in ids.ravel()]).reshape(height, width, layout.colours)
    varied = rng.random((height, width)) < 0.3
    colour[varied] = rng.random((int(varied.sum()), layout.colours))
    matte = None
    if layout.matte:
        levels = {int(i): rng.choice([1.0, rng.random()]) for i in pool}
        matte = np.array([levels[int(i)] for i in ids.ravel()]).reshape(height, width)
        matte[rng.random((height, width)) < 0.1] = 0.0  # the colour under a matte of 0 stays in its layer
        matte[varied] = rng.random(int(varied.sum()))
        # Premultiplied, as renderers store it; the colour under a matte of 0 stays as it is.
        colour = np.where(matte[..., None] > 0, colour * matte[..., None], colour)
    if layout.colour == "float":
        colour = _between_steps(colour, rng)
        outside = rng.random(colour.shape) < 0.03
        colour[outside] = rng.choice([-0.25, 1.5, 100.0], int(outside.sum()))  # clamped to 0..1
        if matte is not None:
            matte = _between_steps(matte, rng)
    # OpenImageIO 2.4 can write a row's last pixel wrongly; one that repeats the pixel before it
    # comes out right.
    for plane in (ids, colour, matte):
        if plane is not None:
            plane[:, -1] = plane[:, -2]
    return Case(seed, layout, shape, windows, ids, colour.astype(np.float32),
                None if matte is None else matte.astype(np.float32))


# ----- Writing and reading with OpenImageIO -----

def write_rla(case, path):
    layout, windows = case.layout, case.windows
    width, height = windows.size
    names = ("R", "G", "B") if layout.colours == 3 else ("Y",)
    planes = [case.colour[..., c] for c in range(layout.colours)]
    formats = [layout.colour] * layout.colours
    if layout.matte:
        names, planes, formats = names + ("A",), planes + [case.matte], formats + [layout.colour]
    # The IDs go in as fractions of the largest value the writer scales them by (see id_limit).
    largest = 65535.0 if layout.id_limit > 255 else 255.0
    names, planes, formats = names + ("ID",), planes + [case.ids / largest], formats + [layout.ids]
    image_format = new_header(width, height, len(names), "float")
    image_format.channelnames = names
    image_format.alpha_channel = layout.colours if layout.matte else -1
    # The writer takes the channel after the colour for a matte unless it is marked as depth;
    # marked so, it becomes the aux channel (its description left empty, not "depth").
    image_format.z_channel = -1 if layout.matte else layout.colours
    # OpenImageIO's writer puts a window's bottom at -y.
    left, _, bottom, _ = windows.full
    active_left, _, active_bottom, _ = windows.active
    image_format.full_x, image_format.full_y = left, -bottom
    image_format.full_width, image_format.full_height = windows.canvas
    image_format.x, image_format.y = active_left, -active_bottom
    buf = oiio.ImageBuf(image_format)
    buf.set_pixels(oiio.ROI(), np.dstack(planes).astype(np.float32))
    buf.set_write_format(tuple(oiio.TypeDesc(f) for f in formats))
    if not buf.write(path):
        raise RuntimeError("OpenImageIO cannot write %s: %s" % (path, buf.geterror()))


def header_counts(path):
    with open(path, "rb") as f:
        header = unpack_header(f.read(HEADER_SIZE))
    return header["colour_count"], header["matte_count"], header["aux_count"]


def write_case(case, path):
    """Writes the case's file. OpenImageIO 2.4's writer counts the aux channels of a file without
    a matte by reading past the end of its list of channel formats, so what a process allocated
    before can add a second aux channel to the header; a fresh process writes it right."""
    write_rla(case, path)
    if header_counts(path) != (case.layout.colours, int(case.layout.matte), 1):
        subprocess.run([sys.executable, os.path.abspath(__file__), str(case.seed), path],
                       check=True, capture_output=True, timeout=120)


def read_rla(case, path):
    with open(path, "rb") as f:
        header = unpack_header(f.read(HEADER_SIZE))
    image = oiio.ImageInput.open(path)
    if image is None:
        raise RuntimeError("OpenImageIO cannot open %s: %s" % (path, oiio.geterror()))
    try:
        colours, matte = case.layout.colours, int(case.layout.matte)
        channels = colours + matte
        wide = image.read_image(0, 0, 0, channels, "uint16")
        stored = image.read_image(0, 0, 0, channels, "float")
        ids = image.read_image(0, 0, channels, channels + 1, case.layout.ids)
        if wide is None or stored is None or ids is None:
            raise RuntimeError("OpenImageIO cannot read %s: %s" % (path, image.geterror()))
        # Where OpenImageIO places the data window within the display window.
        windows = oiio.ImageBuf(path)
        data, display = windows.roi, windows.roi_full
        return Read(header, (data.xbegin - display.xbegin, data.ybegin - display.ybegin),
                    wide[..., :colours], wide[..., colours] if matte else None,
                    ids[..., 0].astype(np.int64), stored[..., :colours], stored[..., colours] if matte else None)
    finally:
        image.close()


def check_written(case):
    """What OpenImageIO did not write as asked, or ""."""
    read, layout, windows = case.read, case.layout, case.windows
    header = read.header
    counts = (header["colour_count"], header["matte_count"], header["aux_count"])
    if counts != (layout.colours, int(layout.matte), 1):
        return "colour, matte and aux channels %s, not %s" % (counts, (layout.colours, int(layout.matte), 1))
    if (header["full_window"], header["active_window"]) != (windows.full, windows.active):
        return "windows %s and %s" % (header["full_window"], header["active_window"])
    if header["aux_description"].strip().lower() == b"depth":
        return "the aux channel described as depth"
    wrong = np.argwhere(read.ids != case.ids)
    if len(wrong):
        y, x = wrong[0]
        return "%d IDs differ, first at column %d row %d: %d, not %d" % (
            len(wrong), x, y, read.ids[y, x], case.ids[y, x])
    for name, stored, asked in (("colour", read.colour_as_stored, case.colour),
                                ("matte", read.matte_as_stored, case.matte)):
        if asked is None:
            continue
        if layout.colour == "float":
            differ = stored.view(np.uint32) != asked.view(np.uint32)
        else:
            differ = np.abs(stored - np.clip(asked, 0, 1)) > oiio_files.step(layout.colour.replace("uint", "u"))
        wrong = np.argwhere(differ.reshape(differ.shape[:2] + (-1,)).any(axis=-1))
        if len(wrong):
            y, x = wrong[0]
            return "%d %s values differ, first at column %d row %d: %s, not %s" % (
                len(wrong), name, x, y, np.atleast_1d(stored[y, x]).tolist(), np.atleast_1d(asked[y, x]).tolist())
    return ""


def load_case(seed, path):
    """The case of a seed, written to path and read back by OpenImageIO."""
    case = make_case(seed)
    case.path = path
    write_case(case, path)
    case.read = read_rla(case, path)
    case.problem = check_written(case)
    return case


# Conversions in one thread, so that a run allocates the same way each time.
if oiio is not None:
    oiio.attribute("threads", 1)

if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: oiio_random_rla.py SEED OUT.rla")
    made = make_case(int(sys.argv[1]))
    write_rla(made, sys.argv[2])
    print(made)
