"""tessary-convert's split edges on renders drawn analytically (edge_scene), their PSDs read back
with psd-tools: where an object's edge lies over another, the front layer holds the front
object's own colour and the layer of the object behind holds the behind colour, so that hiding
the front layer shows what lay behind it and stacking every layer gives the render again.
Without the coverage or behind colour, or with --edges=whole, each pixel stays whole."""
import dataclasses
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from edge_scene import CASES, Disc, case_named, render_case  # noqa: E402
from psd_layers import canvas_layers, stack  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]

# Split pixels are made of C, B and the colour, each rounded to 8 bits, and written in 8 bits
# again: within 2 levels of the truth.
LEVELS = 2
# Whole pixels only divide the colour by the matte: within a level.
WHOLE_LEVELS = 1
FULL = {"u8": 255, "u16": 65535}


def run(*args):
    return subprocess.run([CONVERT, *args], capture_output=True, text=True, timeout=120)


def levels(values, depth):
    """Stored values as 8-bit levels."""
    return values.astype(np.float64) * 255 / FULL[depth]


def neighbour_ids(ids):
    """(8, h, w) IDs of each pixel's 8 neighbours, -1 off the frame."""
    height, width = ids.shape
    padded = np.pad(ids.astype(np.int64), 1, constant_values=-1)
    return np.stack([padded[1 + dy:1 + dy + height, 1 + dx:1 + dx + width]
                     for dy in (-1, 0, 1) for dx in (-1, 0, 1) if dy or dx])


def split_candidates(render):
    """Pixels the converter splits, from the file's channels: coverage strictly between 0 and 255,
    a full matte, and another ID among the neighbours."""
    ids, cover = render.scene.extras["O"], render.scene.extras["C"]
    neighbours = neighbour_ids(ids)
    other = ((neighbours != ids) & (neighbours >= 0)).any(axis=0)
    return (cover > 0) & (cover < 255) & (render.scene.matte == FULL[render.layout.colour]) & other


def clean_edges(render):
    """Split pixels whose truth is two objects: the front one covering part of the pixel and the
    one behind the rest of it, and no third ID among the neighbours to be taken for it."""
    truth = render.truth
    front, behind = truth.front(), truth.behind_object()
    behind_cover = np.zeros(front.shape)
    for object_id, cover in truth.coverage.items():
        behind_cover[behind == object_id] = cover[behind == object_id]
    neighbours = neighbour_ids(front)
    only_two = ((neighbours == front) | (neighbours == behind) | (neighbours < 0)).all(axis=0)
    return split_candidates(render) & (behind_cover == 1) & only_two


@dataclasses.dataclass
class Want:
    """Straight RGBA per layer, in 8-bit levels, where `checked`; the colour's tolerance is divided
    by `weight`, the share of the picture it shows with."""
    ids: list
    rgba: np.ndarray      # (layers, h, w, 4)
    checked: np.ndarray   # (h, w)
    weight: np.ndarray    # (layers, h, w)
    levels: float


def whole_layers(render, straight=True):
    """Every pixel wholly on the layer of its ID: the colour (divided by the matte when `straight`)
    and the matte as alpha."""
    depth = render.layout.colour
    ids = render.scene.extras["O"]
    layer_ids = sorted(np.unique(ids).tolist())
    colour, matte = levels(render.scene.colour, depth), levels(render.scene.matte, depth)
    if straight:
        colour = np.where(matte[..., None] > 0, colour * 255 / np.maximum(matte, 1e-9)[..., None], colour)
    rgba = np.zeros((len(layer_ids),) + ids.shape + (4,))
    for k, object_id in enumerate(layer_ids):
        mine = ids == object_id
        rgba[k][mine] = np.dstack((colour, matte))[mine]
    return Want(layer_ids, rgba, np.ones(ids.shape, bool), np.ones(rgba.shape[:3]), WHOLE_LEVELS)


def split_layers(render):
    """Clean edge pixels split by the truth; pixels the converter leaves whole as whole_layers has
    them; other split pixels (where three objects meet) unchecked."""
    want = whole_layers(render)
    truth = render.truth
    front, behind, cover = truth.front(), truth.behind_object(), truth.front_coverage()
    clean = clean_edges(render)
    want.checked = ~split_candidates(render) | clean
    want.levels = LEVELS
    index = {object_id: k for k, object_id in enumerate(want.ids)}
    for y, x in np.argwhere(clean):
        f, b, c = index[front[y, x]], index[behind[y, x]], cover[y, x]
        want.rgba[:, y, x] = 0
        want.rgba[f, y, x, :3] = truth.colour(front[y, x]) * 255
        want.rgba[b, y, x, :3] = truth.colour(behind[y, x]) * 255
        if b < f:   # the object behind lies on a layer below: the front layer lets it through
            want.rgba[f, y, x, 3], want.rgba[b, y, x, 3] = 255 * c, 255
        else:       # above: it lets the front layer through
            want.rgba[f, y, x, 3], want.rgba[b, y, x, 3] = 255, 255 * (1 - c)
        # The front colour comes of a division by c: only c times it shows.
        want.weight[f, y, x] = c
    return want


class EdgeSplitTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def convert(self, render, *options):
        path = os.path.join(self.dir, "render.rla")
        with open(path, "wb") as out:
            out.write(render.data)
        result = run("-q", *options, path, "-o", path[:-4] + ".psd")
        self.assertEqual(result.returncode, 0, result.stderr)
        return canvas_layers(path[:-4] + ".psd")

    def assert_layers(self, got, want):
        self.assertEqual([name for name, _ in got],
                         ["Background" if k == 0 else "Object%04d" % i for k, i in enumerate(want.ids)])
        for (name, rgba), wanted, weight in zip(got, want.rgba, want.weight):
            alpha_off = np.abs(rgba[..., 3] - wanted[..., 3]) > want.levels
            shown = (wanted[..., 3] > 0) & (rgba[..., 3] > 0)
            colour_off = shown & (np.abs(rgba[..., :3] - wanted[..., :3]).max(axis=-1) * weight > want.levels)
            wrong = np.argwhere(want.checked & (alpha_off | colour_off))
            if len(wrong):
                y, x = wrong[0]
                self.fail("layer %s: %d pixels off, first at x %d y %d: %s, not %s"
                          % (name, len(wrong), x, y, np.round(rgba[y, x], 1).tolist(),
                             np.round(wanted[y, x], 1).tolist()))

    def assert_recomposes(self, got, render):
        """Every layer stacked gives the stored picture (premultiplied) and matte."""
        depth = render.layout.colour
        source = np.dstack((levels(render.scene.colour, depth), levels(render.scene.matte, depth)))
        off = np.abs(stack([rgba for _, rgba in got]) - source).max(axis=-1)
        y, x = np.unravel_index(np.argmax(off), off.shape)
        self.assertLessEqual(off[y, x], LEVELS, "stacked layers differ from the render at x %d y %d" % (x, y))

    def assert_hiding_the_front_shows_what_lies_behind(self, got, want, render):
        """On clean edge pixels, the layers without the front one show the truth without the front
        object: the behind colour, whole where its layer lies below the front layer, and through
        the transparency 1 - c where it lies above (the front layer, hidden, holds the rest). The
        behind colour is B rounded to 8 bits and written in 8 bits, its transparency comes of C
        rounded to 8 bits: half a level each, within 2 levels together."""
        truth = render.truth
        front, cover, clean = truth.front(), truth.front_coverage(), clean_edges(render)
        for object_id in set(front[clean].tolist()):
            at = clean & (front == object_id)
            k = want.ids.index(object_id)
            shown = stack([rgba for j, (_, rgba) in enumerate(got) if j != k])
            behind = np.array([want.ids.index(i) for i in truth.behind_object()[at]])
            through = np.where(behind < k, 1, 1 - cover[at])[:, None]
            expected = truth.picture(hidden={object_id})[at] * 255 * through
            off = np.abs(shown[at] - expected).max(axis=-1)
            self.assertLessEqual(off.max(), LEVELS, "hiding object %d: %d edge pixels off"
                                 % (object_id, (off > LEVELS).sum()))

    def test_edges_split_between_front_and_behind_layers(self):
        for case in CASES:
            render = render_case(case)
            want = split_layers(render)
            self.assertTrue(clean_edges(render).any(), "the case has no edge to split")
            for form, options in (("full layers", ()), ("compact", ("--compact",))):
                with self.subTest(case.name, form=form):
                    got = self.convert(render, *options)
                    self.assert_layers(got, want)
                    self.assert_hiding_the_front_shows_what_lies_behind(got, want, render)
                    self.assert_recomposes(got, render)

    def test_edges_split_in_16_bits(self):
        render = render_case(case_named("two overlapping discs over the plane"), colour="u16")
        got = self.convert(render, "--depth", "16", "--edges=split")
        want = split_layers(render)
        self.assert_layers(got, want)
        self.assert_hiding_the_front_shows_what_lies_behind(got, want, render)
        self.assert_recomposes(got, render)

    def test_forced_background_keeps_the_picture_under_split_edges(self):
        # With -b object 0's layer is opaque and holds what the disc leaves of the picture: the
        # colour behind the disc's edge, so the stack shows it once.
        render = render_case(case_named("disc above the plane's ID"))
        stacked = stack([rgba for _, rgba in self.convert(render, "-b")])
        off = np.abs(stacked[..., :3] - levels(render.scene.colour, render.layout.colour)).max(axis=-1)
        self.assertLessEqual(off.max(), LEVELS, "%d pixels off" % (off > LEVELS).sum())
        np.testing.assert_allclose(stacked[..., 3], 255)

    def test_pixels_stay_whole_without_coverage_and_behind_colour_or_when_asked(self):
        # (what, case, channels stored, options, colour divided by the matte)
        rows = [
            ("no coverage", "disc above the plane's ID", "ZEOB", (), True),
            ("no behind colour", "two overlapping discs over the plane", "ZEOC", (), True),
            ("neither", "disc cut by the frame's edge", "ZEO", (), True),
            ("--edges=whole", "disc over the plane's end, partly over nothing", "ZEOCB", ("--edges=whole",), True),
            ("--edges=whole, compact", "two overlapping discs over the plane", "ZEOCB",
             ("--edges=whole", "--compact"), True),
            ("--premultiplied keeps the colour as stored", "disc over the plane's end, partly over nothing",
             "ZEOCB", ("--premultiplied",), False),
        ]
        for what, name, letters, options, straight in rows:
            with self.subTest(what, case=name):
                render = render_case(case_named(name), letters=letters)
                got = self.convert(render, *options)
                self.assert_layers(got, whole_layers(render, straight))
                if straight:  # premultiplied layers stack as the editor's own blending does not
                    self.assert_recomposes(got, render)


class EdgeTruthTest(unittest.TestCase):
    """The truth the converter is held to agrees with itself and with the file's channels."""

    def test_coverage_adds_up_to_each_shape_s_area(self):
        for case in CASES:
            render = render_case(case)
            for surface in case.surfaces:
                shape = surface.shape
                if isinstance(shape, Disc):
                    if not (shape.radius <= shape.cx <= case.width - shape.radius
                            and shape.radius <= shape.cy <= case.height - shape.radius):
                        continue  # cut by the frame
                    area = np.pi * shape.radius ** 2
                else:
                    area = ((min(shape.right, case.width) - max(shape.left, 0))
                            * (min(shape.bottom, case.height) - max(shape.top, 0)))
                with self.subTest(case.name, object_id=surface.object_id):
                    self.assertAlmostEqual(render.truth.coverage[surface.object_id].sum() / area, 1, delta=0.003)

    def test_each_pixel_is_its_front_object_over_what_lies_behind(self):
        for case in CASES:
            with self.subTest(case.name):
                truth = render_case(case).truth
                front, cover = truth.front(), truth.front_coverage()[..., None]
                recomposed = np.zeros(front.shape + (4,))
                for object_id in truth.coverage:
                    mine = front == object_id
                    over = np.append(truth.colour(object_id), 1.0)
                    recomposed[mine] = (cover * over + (1 - cover) * truth.picture(hidden={object_id}))[mine]
                self.assertTrue(np.allclose(recomposed, truth.composite, atol=1e-12))
                self.assertFalse(truth.picture(hidden=set(truth.coverage)).any())

    def test_stored_colour_is_coverage_of_the_front_over_the_behind_colour(self):
        # C and B rounded to 8 bits, and the colour: within a level and a half.
        for case in CASES:
            with self.subTest(case.name):
                render = render_case(case)
                stored = render.scene
                c = stored.extras["C"][..., None] / 255
                front = np.zeros(stored.colour.shape)
                for object_id in render.truth.coverage:
                    front[stored.extras["O"] == object_id] = render.truth.colour(object_id) * 255
                recomposed = c * front + (1 - c) * stored.extras["B"]
                self.assertLessEqual(np.abs(recomposed - stored.colour).max(), 1.5)


if __name__ == "__main__":
    unittest.main()
