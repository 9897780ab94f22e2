"""Every kind of PSD tessary-convert writes, opened by every reader at hand: psd-tools, OpenImageIO,
ImageMagick, GIMP and Krita in batch mode, and the npm libraries ag-psd, psd.js and @webtoon/psd
(pinned in tests/npm). Each reader, in one process for all the files, must show the layers
psd-tools' low-level reader decodes from the channels: as many, under their names, in their boxes,
with their pixels, and the merged image's transparency. What a reader cannot show is written
into the table below as its expected outcome, so a reader that starts or stops showing it fails
the test as surely as a fault of the writer. The table is printed at the end."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psd_raw import raw_psd  # noqa: E402
from psd_readers import READERS  # noqa: E402
from sample_renders import renders  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
OPENEXR = os.environ.get("TESSARY_OPENEXR", "1") == "1"
CRYPTOMATTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "cryptomatte", "special_chars.exr")

# Each kind: its name, the render (or Cryptomatte image) and the options.
KINDS = [
    ("default", "disc", ()),
    ("16 bits", "disc", ("--depth", "16")),
    ("compact", "disc", ("--compact",)),
    ("compact, 16 bits", "disc", ("--compact", "--depth", "16")),
    ("forced background", "disc", ("-b",)),
    ("premultiplied", "disc", ("--premultiplied",)),
    ("material groups", "discs", ("--group=material",)),
    ("no depth channel", "disc", ("--no-depth-channel",)),
    ("Unicode names", "named", ()),
    ("120 layers", "many", ()),
    # The large document format: asked for, and chosen by the converter for a canvas past 30,000.
    ("PSB", "disc", ("--format=psb",)),
    ("PSB, compact, 16 bits", "disc", ("--compact", "--depth", "16", "--format=psb")),
    ("PSB wider than 30,000", "wide", ("--compact",)),
] + [("Cryptomatte", CRYPTOMATTE, ())] * OPENEXR

OK = "ok"
# Where the merged image has a depth channel after its transparency, these readers take the last
# channel for the transparency (the channels' identifiers, resource 0x041D, they do not read).
LAST_CHANNEL_AS_TRANSPARENCY = "merged transparency"
# psd.js takes each byte of a 16-bit channel for a value of its own.
BYTES_AS_VALUES = "pixels, merged transparency, at 8 bits"
# The record's own name, in Windows-1252 with "_" for what it lacks, rather than the Unicode block.
LEGACY_NAMES = "names"
# What a reader shows where it does not show everything; every other cell is OK.
EXPECTED = {
    ("psd-tools", "Unicode names"): "names",  # a character beyond 16 bits as two UTF-16 halves
    ("OpenImageIO", "material groups"): "7 layers of 3",  # a group's two records as empty layers
    ("OpenImageIO", "Unicode names"): LEGACY_NAMES,
    ("OpenImageIO", "Cryptomatte"): LEGACY_NAMES,
    ("ImageMagick", "Unicode names"): LEGACY_NAMES,
    ("ImageMagick", "Cryptomatte"): LEGACY_NAMES,
    ("GIMP", "Cryptomatte"): "names",  # spaces at the end of a name dropped
    ("Krita", "Cryptomatte"): "names",  # spaces at the end of a name cut to one
    **{("psd.js", kind): LAST_CHANNEL_AS_TRANSPARENCY for kind in ("default", "compact", "premultiplied", "Unicode names")},
    ("psd.js", "16 bits"): BYTES_AS_VALUES,
    ("psd.js", "compact, 16 bits"): BYTES_AS_VALUES,
    **{("@webtoon/psd", kind): LAST_CHANNEL_AS_TRANSPARENCY
       for kind in ("default", "compact", "premultiplied", "Unicode names")},
    ("@webtoon/psd", "16 bits"): "refused",  # it reads 8 bits a channel only
    ("@webtoon/psd", "compact, 16 bits"): "refused",
    # The large document format: GIMP 2.10 opens none, psd.js finds no layers in it, and Debian's
    # ImageMagick policy takes no image wider than 16,000 pixels.
    **{("GIMP", kind): "refused" for kind in ("PSB", "PSB, compact, 16 bits", "PSB wider than 30,000")},
    ("psd.js", "PSB"): "0 layers of 3",
    ("psd.js", "PSB, compact, 16 bits"): "0 layers of 3",
    ("psd.js", "PSB wider than 30,000"): "0 layers of 4",
    ("@webtoon/psd", "PSB"): LAST_CHANNEL_AS_TRANSPARENCY,
    ("@webtoon/psd", "PSB, compact, 16 bits"): "refused",
    ("ImageMagick", "PSB wider than 30,000"): "refused",
}

# Krita's box of a layer bounds the pixels that are not clear, not the box the file gives.
CONTENT_BOXES = {"Krita"}


def scaled(values, bits, to_bits):
    """Values of `bits` as values of `to_bits`, rounded."""
    if bits == to_bits:
        return values.astype(np.int64)
    if to_bits == 8:
        return (values.astype(np.int64) * 255 + 32767) // 65535
    return values.astype(np.int64) * 257


def on_canvas(rgba, box, shape):
    canvas = np.zeros(shape + (4,), np.int64)
    left, top, right, bottom = box
    canvas[top:bottom, left:right] = rgba
    return canvas


def content_box(alpha):
    rows, columns = np.nonzero(alpha)
    if not len(rows):
        return (0, 0, 0, 0)
    return (columns.min(), rows.min(), columns.max() + 1, rows.max() + 1)


def outcome(reader, raw, shown):
    """"ok", or what differs from the channels psd-tools decodes; "at 8 bits" where a 16-bit
    file's values come as 8-bit ones."""
    if isinstance(shown, str):
        return "refused"
    missing = [layer.name for layer in shown.layers if layer.rgba is None]
    if missing:
        raise AssertionError("%s gave no pixels of %s" % (reader, missing))
    problems = []
    bits = 16 if any(layer.rgba.dtype == np.uint16 for layer in shown.layers) else 8
    shape = (raw.height, raw.width)
    if len(shown.layers) != len(raw.layers):
        return "%d layers of %d" % (len(shown.layers), len(raw.layers))
    if [layer.name for layer in shown.layers] != [layer.name for layer in raw.layers]:
        problems.append("names")
    boxes, pixels = False, False
    for want, got in zip(raw.layers, shown.layers):
        canvas = on_canvas(scaled(want.rgba, raw.bits, bits), want.box, shape)
        expected_box = content_box(canvas[..., 3]) if reader in CONTENT_BOXES else want.box
        boxes |= tuple(int(v) for v in got.box) != tuple(int(v) for v in expected_box)
        got_canvas = on_canvas(got.rgba.astype(np.int64), got.box, shape)
        alpha_off = np.abs(got_canvas[..., 3] - canvas[..., 3]).max()
        shows = canvas[..., 3] > 0
        colour_off = np.abs(got_canvas[..., :3] - canvas[..., :3])[shows].max(initial=0)
        pixels |= bool(max(alpha_off, colour_off) > 1)
    problems += ["boxes"] * boxes + ["pixels"] * pixels
    if shown.picture is None:
        problems.append("no picture")
    else:
        picture = shown.picture.reshape(raw.height, raw.width, -1)
        if picture.shape[2] < 4:
            problems.append("merged image opaque")
        else:
            got = scaled(picture[..., 3], 16 if picture.dtype == np.uint16 else 8, 8)
            want = scaled(raw.merged_alpha, raw.bits, 8)
            # The picture a reader composes of the layers is the merged image within 2 levels.
            if np.abs(got - want).max() > (1 if shown.picture_is_merged else 2):
                problems.append("merged transparency")
    if raw.bits == 16 and bits == 8:
        problems.append("at 8 bits")
    return ", ".join(problems) or OK


class PsdInteropTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        sources = {}
        for name, (data, _) in renders().items():
            sources[name] = os.path.join(cls.folder.name, name + ".rla")
            with open(sources[name], "wb") as f:
                f.write(data)
        cls.paths = []
        for k, (kind, source, options) in enumerate(KINDS):
            path = os.path.join(cls.folder.name, "kind-%d.%s" % (k, "psb" if kind.startswith("PSB") else "psd"))
            done = subprocess.run([CONVERT, "-q", *options, "-o", path, sources.get(source, source)],
                                  capture_output=True, text=True, timeout=300)
            if done.returncode != 0:
                raise AssertionError("%s: %s" % (kind, done.stderr))
            cls.paths.append(path)
        cls.raw = [raw_psd(path) for path in cls.paths]
        cls.table = {}
        for reader, read in READERS.items():
            workdir = os.path.join(cls.folder.name, "".join(c for c in reader if c.isalnum()))
            os.makedirs(workdir)
            for (kind, _, _), raw, shown in zip(KINDS, cls.raw, read(cls.paths, workdir)):
                cls.table[reader, kind] = outcome(reader, raw, shown)

    @classmethod
    def tearDownClass(cls):
        width = max(len(kind) for kind, _, _ in KINDS)
        print("\n%-*s | %s" % (width, "", " | ".join(READERS)))
        for kind, _, _ in KINDS:
            print("%-*s | %s" % (width, kind, " | ".join(cls.table[reader, kind] for reader in READERS)))
        cls.folder.cleanup()

    def test_every_reader_shows_every_kind_as_the_table_says(self):
        for reader in READERS:
            for kind, _, _ in KINDS:
                with self.subTest(reader=reader, kind=kind):
                    self.assertEqual(self.table[reader, kind], EXPECTED.get((reader, kind), OK))


if __name__ == "__main__":
    unittest.main()
