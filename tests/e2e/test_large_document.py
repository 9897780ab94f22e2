"""The large document format (PSB) from the converter: chosen on its own for a canvas wider than
a PSD holds, asked for with --format=psb or a .psb name, never written under a .psd name; its
layers the PSD's own, as psd-tools reads both."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from max_rla_writer import Layout, encode, make_scene  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
WIDE_NOTE = "the canvas is 30100 pixels across, more than a PSD's 30000"


class LargeDocumentTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        os.mkdir(os.path.join(self.dir, "sub"))
        os.mkdir(os.path.join(self.dir, "out"))
        layout = Layout(letters="ZOL")
        for name, width in (("wide", 30100), ("small", 60)):
            with open(os.path.join(self.dir, "sub", name + ".rla"), "wb") as f:
                f.write(encode(layout, make_scene(layout, width, 12, (0, 1, 2, 3))))

    def tearDown(self):
        self.folder.cleanup()

    def files(self):
        return sorted(os.path.relpath(os.path.join(root, name), self.dir)
                      for root, _, names in os.walk(self.dir) for name in names if not name.endswith(".rla"))

    def test_the_format_written_and_its_name(self):
        cases = [
            ("a wide canvas, named by the converter", ["sub/wide.rla"], 0, WIDE_NOTE + ": writing the large document format (PSB)",
             ["sub/wide.psb"]),
            ("into a folder", ["-d", "out", "sub/wide.rla"], 0, "writing the large document format", ["out/wide.psb"]),
            ("named .psd by the user", ["-o", "x.psd", "sub/wide.rla"], 1,
             "'x.psd' would hold the large document format (PSB), since %s: name it .psb" % WIDE_NOTE, []),
            ("named .psb by the user", ["-o", "x.psb", "sub/wide.rla"], 0, "", ["x.psb"]),
            ("asked for, under a .psd name", ["--format=psb", "-o", "y.psd", "sub/small.rla"], 1,
             "'y.psd' would hold the large document format (PSB), since it was asked for: name it .psb", []),
            ("asked for, named by the converter", ["--format=psb", "sub/small.rla"], 0, "", ["sub/small.psb"]),
            ("a PSD asked for a canvas it cannot hold", ["--format=psd", "sub/wide.rla"], 1, "--format=psd: " + WIDE_NOTE, []),
            ("a format that is none", ["--format=tiff", "sub/small.rla"], 2, "--format takes psd or psb for a conversion", []),
        ]
        for what, arguments, status, message, written in cases:
            with self.subTest(what):
                for name in self.files():
                    os.remove(os.path.join(self.dir, name))
                result = subprocess.run([CONVERT, "-q", *arguments], cwd=self.dir, capture_output=True, text=True, timeout=300)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(self.files(), written)
                for name in written:
                    with open(os.path.join(self.dir, name), "rb") as f:
                        self.assertEqual(f.read(6), b"8BPS\0\2", name)

    def test_no_clobber_finds_the_large_document_of_an_earlier_run(self):
        """-n on a re-run leaves alone the .psb that the first run wrote, as it leaves a .psd."""
        subprocess.run([CONVERT, "-q", "-d", "out", "sub/wide.rla"], cwd=self.dir, check=True, timeout=300)
        written = os.stat(os.path.join(self.dir, "out", "wide.psb"))
        result = subprocess.run([CONVERT, "-n", "-d", "out", "sub/wide.rla", "sub/small.rla"], cwd=self.dir,
                                capture_output=True, text=True, timeout=300)
        self.assertEqual((result.returncode, result.stdout),
                         (0, "sub/wide.rla -> out/wide.psb: exists, skipped\nsub/small.rla -> out/small.psd\n"
                             "1 converted, 1 skipped, 0 failed\n"), result.stderr)
        # A file put in place anew would be another inode.
        self.assertEqual(os.stat(os.path.join(self.dir, "out", "wide.psb")).st_ino, written.st_ino)

    def test_the_listing_says_which_format_a_conversion_writes(self):
        for name, expected in (("wide", "psb"), ("small", "psd")):
            with self.subTest(name):
                result = subprocess.run([CONVERT, "--list", "--format=json", os.path.join("sub", name + ".rla")], cwd=self.dir,
                                        capture_output=True, text=True, timeout=300)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(json.loads(result.stdout)["format"], expected)

    def test_a_psb_holds_the_layers_of_the_psd(self):
        source = os.path.join(self.dir, "sub", "small.rla")
        for options in ([], ["--compact"], ["--depth", "16"], ["--compact", "--depth", "16"]):
            with self.subTest(options=options):
                outputs = {}
                for extension in ("psd", "psb"):
                    outputs[extension] = os.path.join(self.dir, "out." + extension)
                    subprocess.run([CONVERT, "-q", *options, "-o", outputs[extension], source], check=True, timeout=300)
                psd, psb = (PSDImage.open(outputs[e]) for e in ("psd", "psb"))
                self.assertEqual((psd.version, psb.version), (1, 2))
                self.assertEqual([(l.name, l.bbox) for l in psb], [(l.name, l.bbox) for l in psd])
                for a, b in zip(psd, psb):
                    np.testing.assert_array_equal(a.numpy(), b.numpy(), a.name)
                np.testing.assert_array_equal(psd.numpy(), psb.numpy())


if __name__ == "__main__":
    unittest.main()
