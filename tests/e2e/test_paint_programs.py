"""GIMP and Krita open tessary's PSDs as a person would: every layer and group under its name and
in its place, the depth channel under its name, and the picture the layers make. Each program is
launched once for all the files."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from psd_tools import PSDImage
from psd_tools.psd import PSD

sys.path.insert(0, os.path.dirname(__file__))
from edge_scene import GREEN, ORANGE, Box, Disc, EdgeCase, Surface, plane, render_case  # noqa: E402
from paint_programs import gimp_psd_contents, krita_psd_contents, missing_programs  # noqa: E402
from psd_layers import canvas_layers, stack  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]

# Object 0's plane stops short of the right edge (a soft matte, then nothing); two discs of other
# materials lie over it, the nearer over the farther.
SCENE = EdgeCase("paint programs", 48, 32,
                 (plane(0, Box(0, 0, 40.5, 32)), Surface(3, ORANGE, -20.0, 2, Disc(19.2, 14.7, 9.3)),
                  Surface(6, GREEN, -40.0, 3, Disc(29.6, 17.1, 10.8))))

# The files both programs open: a name, tessary-convert's options, and whether a depth channel
# follows the merged image.
OUTPUTS = [
    ("default", [], True),
    ("compact", ["--compact"], True),
    ("16 bits", ["--depth", "16"], True),
    ("forced background", ["-b"], True),
    ("material groups", ["--group=material"], True),
    ("no depth channel", ["--no-depth-channel"], False),
]


def tree(layers):
    """Name, group or not, visibility and children of each layer, top first."""
    return [(layer.name, layer.is_group, layer.visible, tree(layer.children)) for layer in layers]


def psd_tree(layers):
    return [(layer.name, layer.is_group(), layer.visible, psd_tree(reversed(list(layer))) if layer.is_group() else [])
            for layer in layers]


def places(layers):
    """{name: (offsets, size)} of every layer that is not a group, groups' included."""
    found = {}
    for layer in layers:
        found.update(places(layer.children) if layer.is_group else {layer.name: (layer.offsets, layer.size)})
    return found


def merged_channels(path):
    """The merged image's channels as stored, (height, width, channels)."""
    with open(path, "rb") as f:
        record = PSD.read(f)
    header = record.header
    dtype = ">u2" if header.depth == 16 else np.uint8
    return np.stack([np.frombuffer(channel, dtype).reshape(header.height, header.width)
                     for channel in record.image_data.get_data(header)], -1)


def gimp_channel_shows(stored):
    """What GIMP 2.10 shows of an extra channel's stored values: 8-bit ones as they are, 16-bit ones
    taken as linear light and so sRGB-encoded."""
    if stored.dtype == np.uint8:
        return stored.astype(int)
    light = stored / 65535.0
    encoded = np.where(light <= 0.0031308, light * 12.92, 1.055 * light ** (1 / 2.4) - 0.055)
    return np.round(encoded * 65535).astype(int)


class PaintProgramsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = missing_programs()
        if missing:
            raise AssertionError("missing %s: scripts/install-deps.sh installs them" % ", ".join(missing))
        cls.folder = tempfile.TemporaryDirectory()
        rla = os.path.join(cls.folder.name, "scene.rla")
        with open(rla, "wb") as out:
            out.write(render_case(SCENE, colour="u16").data)
        cls.psds = []
        for name, options, _ in OUTPUTS:
            psd = os.path.join(cls.folder.name, name.replace(" ", "_") + ".psd")
            done = subprocess.run([CONVERT, "-q", *options, "-o", psd, rla], capture_output=True, text=True)
            if done.returncode != 0:
                raise AssertionError("tessary-convert %s: %s" % (" ".join(options), done.stderr))
            cls.psds.append(psd)
        cls.gimp = gimp_psd_contents(cls.psds, cls.folder.name)
        cls.krita = krita_psd_contents(cls.psds, cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_every_layer_and_group_under_its_name(self):
        for (name, _, _), psd, gimp, krita in zip(OUTPUTS, self.psds, self.gimp, self.krita):
            with self.subTest(name):
                image = PSDImage.open(psd)
                want = psd_tree(reversed(list(image)))
                self.assertEqual(tree(gimp.layers), want, "GIMP")
                self.assertEqual(tree(krita.layers), want, "Krita")
                # GIMP keeps each layer's box as the file gives it.
                boxes = {layer.name: ((layer.left, layer.top), (layer.width, layer.height))
                         for layer in image.descendants() if not layer.is_group()}
                self.assertEqual(places(gimp.layers), boxes)

    def test_gimp_shows_the_depth_channel_under_its_name(self):
        for (name, _, depth), psd, gimp in zip(OUTPUTS, self.psds, self.gimp):
            with self.subTest(name):
                self.assertEqual(len(gimp.channels), 1 if depth else 0, "GIMP's channels")
                if depth:
                    stored = merged_channels(psd)[..., 4]
                    off = np.abs(gimp.channels[0].pixels.astype(int) - gimp_channel_shows(stored))
                    self.assertLessEqual(off.max(), 0 if stored.dtype == np.uint8 else 1, "GIMP's depth channel")
                    self.assertEqual(gimp.channels[0].name, "Depth")

    def test_krita_shows_the_picture_the_layers_make(self):
        # Within a step of 8 bits; colour counts as far as it shows (times its alpha).
        for (name, _, _), psd, krita in zip(OUTPUTS, self.psds, self.krita):
            with self.subTest(name):
                want = stack([rgba for _, rgba in canvas_layers(psd)])
                got = krita.picture * 255.0 / np.iinfo(krita.picture.dtype).max
                got = np.dstack((got[..., :3] * got[..., 3:] / 255, got[..., 3]))
                off = np.abs(got - want)
                y, x = np.unravel_index(np.argmax(off.max(axis=2)), off.shape[:2])
                self.assertLessEqual(off.max(), 1 + 1e-6,
                                     "%d-bit picture %.1f levels off at x %d y %d: %s, the layers make %s; "
                                     "Krita took it as %s %s" % (krita.picture.itemsize * 8, off.max(), x, y,
                                                                 np.round(got[y, x], 1).tolist(),
                                                                 np.round(want[y, x], 1).tolist(),
                                                                 krita.colour_depth, krita.profile))


if __name__ == "__main__":
    unittest.main()
