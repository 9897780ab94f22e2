"""tessary-convert held against OpenImageIO on random RLA files that OpenImageIO writes itself
(oiio_random_rla.py): grey or RGB colour of 8 or 16 bits or float, with or without a matte, 8 or
16-bit IDs in the aux channel, and data windows equal to, inside, across the edges of and larger
than the display window, at positive and negative origins. OpenImageIO's read of each file is the
picture: the PSD's layers, summed, must give it back on the canvas pixels the file holds, and
nothing elsewhere; each layer holds its ID's pixels only.

The seeds run from TESSARY_DIFFERENTIAL_SEED (default 1); TESSARY_DIFFERENTIAL_CASES=N runs N of
them (by default every layout with every window shape once). A failure names its seed; to run
that case alone:

    TESSARY_DIFFERENTIAL_SEED=SEED TESSARY_DIFFERENTIAL_CASES=1 TESSARY_CONVERT=build/cli/tessary-convert \
        /usr/bin/python3 tests/e2e/test_oiio_differential.py -v
    /usr/bin/python3 tests/e2e/oiio_random_rla.py SEED case.rla    # its file, to look at
"""
import dataclasses
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oiio_files  # noqa: E402
import oiio_random_rla  # noqa: E402
from listing_schema import listing  # noqa: E402
from max_rla_writer import straight_16bit  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
FIRST_SEED = int(os.environ.get("TESSARY_DIFFERENTIAL_SEED", "1"))
# By default every layout with every window shape once.
CASE_COUNT = int(os.environ.get("TESSARY_DIFFERENTIAL_CASES",
                                len(oiio_random_rla.LAYOUTS) * len(oiio_random_rla.SHAPES)))


# ----- What the PSD must hold -----

@dataclasses.dataclass
class Expected:
    """The canvas as the file holds it: RGBA at 16 bits and the ID of each held pixel (-1 where
    the file holds nothing)."""
    rgba: np.ndarray
    ids: np.ndarray

    def census(self):
        found, counts = np.unique(self.ids[self.ids >= 0], return_counts=True)
        return [(int(i), int(n)) for i, n in zip(found, counts)]

    def layer_names(self):
        return ["Background" if k == 0 else "Object%04d" % i for k, (i, _) in enumerate(self.census())]

    def layer(self, object_id, depth):
        mine = self.ids == object_id
        rgba = np.where(mine[..., None], self.rgba, 0)
        return rgba >> 8 if depth == 8 else rgba


def expected(case):
    """What the PSD must show: OpenImageIO's read, placed by the header, its colour divided by
    its matte. A grey file shows its grey in red, green and blue; without a matte the held pixels
    are opaque. At 8 bits each value
    is the high byte of the 16-bit one; the 16-bit values need no tolerance, as the float cases
    lie away from the rounding boundaries."""
    read, windows = case.read, case.windows
    canvas_width, canvas_height = windows.canvas
    rows, columns, file_rows, file_columns = windows.held()
    rgba = np.zeros((canvas_height, canvas_width, 4), np.int64)
    ids = np.full((canvas_height, canvas_width), -1, np.int64)
    colour = read.colour if case.layout.colours == 3 else np.repeat(read.colour, 3, axis=2)
    rgba[rows, columns, 0:3] = colour[file_rows, file_columns]
    rgba[rows, columns, 3] = 65535 if read.matte is None else read.matte[file_rows, file_columns]
    rgba[..., 0:3] = straight_16bit(rgba[..., 0:3], rgba[..., 3])
    ids[rows, columns] = read.ids[file_rows, file_columns]
    return Expected(rgba, ids)


def difference(got, want, windows):
    """The count of differing pixels and the first one, placed on the canvas and in the file."""
    wrong = np.argwhere((got != want).any(axis=-1))
    y, x = wrong[0]
    file_x, file_y = x - windows.column, y - windows.row
    width, height = windows.size
    where = ("file column %d row %d" % (file_x, file_y) if 0 <= file_x < width and 0 <= file_y < height
             else "a pixel the file does not hold")
    return "%d pixels differ, first at canvas x %d y %d (%s): got RGBA %s, want %s" % (
        len(wrong), x, y, where, got[y, x].tolist(), want[y, x].tolist())


class OpenImageIODifferentialTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not oiio_files.available():
            raise unittest.SkipTest("OpenImageIO's Python module or oiiotool is not installed")
        cls.folder = tempfile.TemporaryDirectory()
        cls.dir = cls.folder.name
        cls.cases = [oiio_random_rla.load_case(seed, os.path.join(cls.dir, "seed-%d.rla" % seed))
                     for seed in range(FIRST_SEED, FIRST_SEED + CASE_COUNT)]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def skip_unwritten(self, case):
        """The converter is held only to files OpenImageIO wrote as asked; the first test reports
        the others."""
        if case.problem:
            self.skipTest("OpenImageIO did not write the case as asked")

    def convert(self, case, *options):
        psd = os.path.join(self.dir, "seed-%d%s.psd" % (case.seed, "".join(options)))
        result = subprocess.run([CONVERT, "-q", *options, "-o", psd, case.path],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, "%s: %s" % (case, result.stderr.strip()))
        return psd

    def test_openimageio_wrote_the_asked_files(self):
        for case in self.cases:
            with self.subTest(str(case)):
                self.assertEqual(case.problem, "", "%s: OpenImageIO wrote other than asked (a fault of the case "
                                 "generator or of OpenImageIO, not of the converter)" % case)
                # The placement the converter is held to is OpenImageIO's own.
                self.assertEqual(case.read.origin, (case.windows.column, case.windows.row), str(case))

    def test_layers_recompose_openimageio_read(self):
        for case in self.cases:
            for depth in (8, 16):
                with self.subTest("%s, %d bits" % (case, depth)):
                    self.skip_unwritten(case)
                    self.assert_layers(case, depth)

    def assert_layers(self, case, depth):
        want = expected(case)
        label = "%s, %d bits" % (case, depth)
        psd = PSDImage.open(self.convert(case, *(("--depth=16",) if depth == 16 else ())))
        canvas = case.windows.canvas
        self.assertEqual((psd.width, psd.height, psd.depth), (*canvas, depth), label)
        self.assertEqual([layer.name for layer in psd], want.layer_names(), label)
        scale = 255 if depth == 8 else 65535
        layers = []
        for layer in psd:
            self.assertEqual(layer.bbox, (0, 0, *canvas), "%s: layer %s" % (label, layer.name))
            pixels = np.rint(layer.numpy() * scale).astype(np.int64)
            self.assertEqual(pixels.shape, (canvas[1], canvas[0], 4), "%s: layer %s" % (label, layer.name))
            layers.append(pixels)
        # The layers are disjoint, so their sum is the picture: a difference here is a pixel
        # misplaced or misread, whichever layer it went to.
        picture = want.rgba >> 8 if depth == 8 else want.rgba
        total = np.sum(layers, axis=0)
        if not np.array_equal(total, picture):
            self.fail("%s: the layers summed: %s" % (label, difference(total, picture, case.windows)))
        for layer, got, (object_id, _) in zip(psd, layers, want.census()):
            mine = want.layer(object_id, depth)
            if not np.array_equal(got, mine):
                self.fail("%s: layer %s: %s" % (label, layer.name, difference(got, mine, case.windows)))

    def test_listing_counts_the_held_pixels(self):
        for case in self.cases:
            with self.subTest(str(case)):
                self.skip_unwritten(case)
                result = subprocess.run([CONVERT, "--list", "--format=json", case.path],
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual(result.returncode, 0, "%s: %s" % (case, result.stderr.strip()))
                record = listing(result.stdout)
                want = expected(case)
                self.assertEqual((record["width"], record["height"]), case.windows.canvas, str(case))
                self.assertEqual([(int(entry["id"]), entry["pixels"]) for entry in record["ids"]], want.census(), str(case))
                self.assertEqual([entry["name"] for entry in record["ids"]], want.layer_names(), str(case))


if __name__ == "__main__":
    unittest.main()
