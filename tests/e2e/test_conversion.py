"""tessary-convert end to end: independent readers (psd-tools, ImageMagick) open what it writes
and see the layers, names and pixels that the input implies."""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from psd_tools import PSDImage
from psd_tools.psd import PSD

sys.path.insert(0, os.path.dirname(__file__))
from psd_expectations import assert_psd_shows, merged_picture, premultiplied, straight_colour  # noqa: E402
from rla_writer import disc_scene, encode_rla  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]


def run(*args):
    return subprocess.run([CONVERT, *args], capture_output=True, text=True)


class ConversionTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def write_rla(self, name, image, literals=False):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as out:
            out.write(encode_rla(image, literals))
        return path

    def assert_psd_shows(self, psd_path, image, force_background=False):
        assert_psd_shows(self, psd_path, image, force_background)

    def test_layers_names_and_pixels(self):
        cases = [
            ("runs", disc_scene(130, 40, 5), False, []),
            ("literals", disc_scene(67, 9, 3, seed=2), True, []),
            ("forced background", disc_scene(100, 30, 4, seed=3), False, ["--force-background"]),
            ("one pixel", np.array([[[1, 2, 3, 4, 5, 9]]], np.uint8), True, []),
            ("one column", disc_scene(1, 50, 2, seed=4), False, []),
            ("colour kept premultiplied", disc_scene(90, 30, 4, seed=5), False, ["--premultiplied"]),
        ]
        for name, image, literals, options in cases:
            with self.subTest(name):
                rla = self.write_rla(name.replace(" ", "_") + ".rla", image, literals)
                result = run(rla, "-q", *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                assert_psd_shows(self, rla[:-4] + ".psd", image, "--force-background" in options,
                                 "--premultiplied" in options)

    def test_full_hd_frame_with_dozens_of_objects(self):
        image = disc_scene(1920, 1080, 40, seed=7)
        self.assertGreater(len(np.unique(image[..., 5])), 30)
        rla = self.write_rla("frame.rla", image)
        out = os.path.join(self.dir, "named.psd")
        result = run(rla, "-o", out, "-q")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_psd_shows(out, image)

    def test_list_prints_size_and_pixel_counts(self):
        image = np.zeros((2, 3, 6), np.uint8)
        image[0, :, 5] = 7
        image[1, 0, 5] = 200
        rla = self.write_rla("small.rla", image)
        result = run("--list", rla)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [
            rla + ": 3 x 2 pixels, 3 object IDs",
            "  layout: standard, red green blue matte aux1 aux2, 8-bit colour, IDs from aux2 (8-bit)",
            "  order: id (the lowest at the bottom)",
            "  object   0: 2 pixels (Background)",
            "  object   7: 3 pixels (Object0007)",
            "  object 200: 1 pixels (Object0200)",
        ])
        self.assertFalse(os.path.exists(rla[:-4] + ".psd"))

    def test_bad_inputs_are_reported_and_the_rest_converted(self):
        good = self.write_rla("good.rla", disc_scene(20, 10, 2))
        not_rla = os.path.join(self.dir, "notes.rla")
        with open(not_rla, "wb") as out:
            out.write(b"x" * 1000)
        damaged = self.write_rla("damaged.rla", disc_scene(20, 10, 2))
        with open(damaged, "r+b") as f:
            f.truncate(os.path.getsize(damaged) - 7)
        missing = os.path.join(self.dir, "missing.rla")
        outputs = os.path.join(self.dir, "out")
        os.mkdir(outputs)
        result = run(not_rla, good, damaged, missing, "-d", outputs, "-q")
        self.assertEqual(result.returncode, 1)
        # Files convert side by side, so their messages come in the order they finish.
        self.assertEqual(sorted(result.stderr.splitlines()), sorted([
            "tessary-convert: '%s': not an RLA or RPF render (byte 416 is 0x78, the header declares no channel layout)"
            % not_rla,
            "tessary-convert: '%s': Damaged RLA file: row 0 runs past the end of the file" % damaged,
            "tessary-convert: cannot open '%s': No such file or directory" % missing,
        ]))
        self.assertEqual(os.listdir(outputs), ["good.psd"])

    def test_read_only_input_converts(self):
        image = disc_scene(30, 8, 2)
        rla = self.write_rla("ro.rla", image)
        os.chmod(rla, stat.S_IRUSR)
        result = run(rla)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), rla + " -> " + rla[:-4] + ".psd")
        self.assert_psd_shows(rla[:-4] + ".psd", image)

    def test_parallel_batch_gives_the_files_of_a_sequential_one(self):
        inputs = [self.write_rla("frame%02d.rla" % i, disc_scene(160 + i, 90, 2 + 3 * i, seed=i)) for i in range(6)]
        folders = {}
        for jobs in ("1", "2"):
            folders[jobs] = os.path.join(self.dir, "j" + jobs)
            os.mkdir(folders[jobs])
            result = run("-j", jobs, "-d", folders[jobs], "-q", *inputs)
            self.assertEqual(result.returncode, 0, result.stderr)
        names = sorted(os.listdir(folders["1"]))
        self.assertEqual(names, ["frame%02d.psd" % i for i in range(6)])
        self.assertEqual(names, sorted(os.listdir(folders["2"])))
        for name in names:
            with open(os.path.join(folders["1"], name), "rb") as one, open(os.path.join(folders["2"], name), "rb") as two:
                self.assertEqual(one.read(), two.read(), name)

    def test_inputs_that_would_write_one_file_convert_once(self):
        first = self.write_rla("shot.rla", disc_scene(20, 10, 2))
        second = self.write_rla("shot.RLA", disc_scene(20, 10, 3))
        result = run("-j", "2", first, second)
        self.assertEqual(result.returncode, 1)
        out = os.path.join(self.dir, "shot.psd")
        self.assertEqual(result.stderr.strip(), "tessary-convert: '%s' is already the output of '%s'" % (out, first))
        self.assert_psd_shows(out, disc_scene(20, 10, 2))

    def test_compact_file_shows_the_same_layers_and_the_picture(self):
        hidden = disc_scene(90, 60, 3, seed=13)
        hidden[5, 7] = (11, 22, 33, 0, 0, 2)  # an object's colour under a matte of 0 is kept
        no_backdrop = disc_scene(160, 90, 7, seed=14)
        backdrop = no_backdrop[..., 5] == 0
        no_backdrop[backdrop, 3] = 0  # a render without a backdrop: transparent where no object is
        no_backdrop[backdrop & (np.arange(160) < 80), 0:3] = 200  # colour that a matte of 0 must hide
        cases = [("plain", disc_scene(300, 200, 9, seed=11), []), ("forced", disc_scene(120, 80, 4, seed=12), ["-b"]),
                 ("hidden colour", hidden, []), ("no backdrop", no_backdrop, []), ("no backdrop, forced", no_backdrop, ["-b"])]
        for name, image, options in cases:
            with self.subTest(name):
                rla = self.write_rla(name.replace(" ", "_") + ".rla", image)
                plain, compact = rla[:-4] + ".psd", rla[:-4] + "-compact.psd"
                self.assertEqual(run(rla, "-q", *options).returncode, 0)
                result = run(rla, "-q", "--compact", "-o", compact, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertLess(os.path.getsize(compact) * 4, os.path.getsize(plain))
                self.assert_same_layers(PSDImage.open(plain), PSDImage.open(compact))
                self.assert_merged_is_the_picture(compact, image, forced=bool(options))
                self.assert_imagemagick_shows_the_picture(compact, image, forced=bool(options))
                identify = subprocess.run(["identify", compact], capture_output=True, text=True, check=True)
                self.assertEqual(len(identify.stdout.strip().splitlines()), len(PSDImage.open(plain)) + 1)

    def assert_same_layers(self, plain, compact):
        self.assertEqual([layer.name for layer in compact], [layer.name for layer in plain])
        for full, cropped in zip(plain, compact):
            left, top, right, bottom = cropped.bbox
            canvas = np.zeros((plain.height, plain.width, 4), np.uint8)
            canvas[top:bottom, left:right] = np.asarray(cropped.topil().convert("RGBA"))
            want = np.asarray(full.topil().convert("RGBA"))
            self.assertTrue(np.array_equal(premultiplied(canvas), premultiplied(want)), full.name)
            # Only other objects' pixels are plain black and transparent; the layer's own keep their colour.
            own = want.any(axis=2)
            self.assertTrue(np.array_equal(canvas[own], want[own]), full.name)
            alpha = canvas[..., 3]
            rows, columns = np.nonzero(alpha) if alpha.any() else (np.array([top]), np.array([left]))
            self.assertLessEqual((top, left), (rows.min(), columns.min()), "%s not cropped" % full.name)

    def assert_merged_is_the_picture(self, path, image, forced):
        merged = np.asarray(PSDImage.open(path).topil().convert("RGBA")).astype(int)
        alpha = np.full(image.shape[:2], 255) if forced else image[..., 3].astype(int)
        self.assertTrue(np.array_equal(merged[..., 3], alpha))
        colour = image[..., 0:3].astype(int) if forced else straight_colour(image).astype(int)
        solid = alpha == 255
        self.assertTrue(np.array_equal(merged[solid][:, 0:3], colour[solid]))
        partial = (alpha > 64) & ~solid  # readers take the white matte out again, give or take rounding
        self.assertLessEqual(np.abs(merged[partial][:, 0:3] - colour[partial]).max(initial=0), 3)

    def assert_imagemagick_shows_the_picture(self, path, image, forced):
        """What a viewer of the merged image alone shows: the render's matte as its transparency,
        and over white the render over white (ImageMagick takes the white matte out, then puts it back)."""
        height, width = image.shape[:2]

        def merged(options, raw_format):
            out = subprocess.run(["convert", path + "[0]", *options, "-depth", "8", raw_format + ":-"],
                                 capture_output=True, check=True)
            return np.frombuffer(out.stdout, np.uint8).reshape(height, width, -1).astype(int)

        picture = merged_picture(image, forced)
        alpha, over_white = picture[..., 3], picture[..., 0:3]
        self.assertTrue(np.array_equal(merged(["-alpha", "extract"], "gray")[..., 0], alpha), "alpha is not the matte")
        shown = merged(["-background", "white", "-alpha", "remove"], "rgb")
        self.assertLessEqual(np.abs(shown - over_white).max(), 1)

    def test_usage_errors_exit_with_two(self):
        cases = [[], ["--frobnicate", "a.rla"], ["-o"], ["-j", "x", "a.rla"], ["-o", "x.psd", "a.rla", "b.rla"],
                 ["--list", "-o", "x.psd", "a.rla"], ["--list", "-d", "out", "a.rla"], ["--list", "-b", "a.rla"],
                 ["--list", "--compact", "a.rla"], ["--format=json", "a.rla"], ["--list", "--format=yaml", "a.rla"],
                 ["-"], ["-o", "x.psd", "-", "-"]]
        for args in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 2, result.stderr)
                self.assertTrue(lines[0].startswith("tessary-convert: "), lines[0])
                self.assertEqual(lines[1], "Try 'tessary-convert --help' for more information.")
        self.assertEqual(run("--help").returncode, 0)
        self.assertRegex(run("--version").stdout, r"^tessary-convert \d+\.\d+")


if __name__ == "__main__":
    unittest.main()
