"""What every way of converting must keep, checked on the PSD through psd-tools over a table of
option combinations:

  1. all layers stacked give the picture (with -b: the picture over black, opaque), within a
     level plus half a level for each further layer holding part of the pixel;
  2. each object layer's share of the stack (a_k times what the layers above leave) is its
     object's coverage, as the analytic truth or the decoded Cryptomatte gives it;
  3. without -b, each object layer alone shows its object's straight colour wherever it is not
     transparent (no fringe, no halo), and its transparency is its coverage wherever no layer
     above it holds part of the pixel;
  4. with -b, the bottom layer is opaque everywhere.

Sources: renders drawn analytically (edge_scene) in 3ds Max's layout, Cryptomatte images written
with OpenImageIO and the shared Cryptomatte samples. A failing row names its options and the
first pixel off."""
import dataclasses
import itertools
import os
import subprocess
import sys
import tempfile
import unittest
from typing import Optional

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cryptomatte_reference import fitted_coverage, reference_cryptomatte  # noqa: E402
from cryptomatte_files import cryptomatte_attributes, cryptomatte_channels, object_id, write_exr  # noqa: E402
from edge_scene import case_named, render_case  # noqa: E402
from listing_schema import listing  # noqa: E402
from psd_layers import canvas_layers  # noqa: E402
from test_cryptomatte import SAMPLES, beauty_of, manifest_of  # noqa: E402
from test_edge_split import neighbour_ids, split_candidates  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
FULL = {"u8": 255, "u16": 65535}


@dataclasses.dataclass
class Expected:
    """What the layers must give, in 8-bit levels (floats), by layer name."""
    picture: np.ndarray          # (h, w, 4) premultiplied colour and alpha the stack must give
    coverage: dict               # name -> (h, w) coverage 0..1 of the layer's object
    known: np.ndarray            # (h, w) where the coverages are known
    colour: dict                 # name -> (h, w, 3) straight colour the layer must show, or absent
    colour_known: dict           # name -> (h, w) where that colour is known
    colour_checked: bool = True  # the picture's colour is known (not with an ID-coloured Cryptomatte)
    forced: bool = False         # -b applies: the bottom layer is the opaque background
    # With the depth order: (split pixels, layer names by ID, front IDs, behind IDs), for the
    # edges' own checks.
    edges: Optional[tuple] = None


def stack_of(layers):
    """(h, w, 4) premultiplied stack of straight RGBA layers (0..255), and each layer's share of
    it: its alpha times what the layers above let through."""
    out = np.zeros(layers[0].shape)
    for rgba in layers:
        alpha = rgba[..., 3:4] / 255
        out = np.concatenate((rgba[..., :3] * alpha, rgba[..., 3:4]), axis=-1) + (1 - alpha) * out
    through = np.ones(layers[0].shape[:2])
    shares = [None] * len(layers)
    for k in range(len(layers) - 1, -1, -1):
        alpha = layers[k][..., 3] / 255
        shares[k] = alpha * through
        through = through * (1 - alpha)
    return out, shares


# ----- Renders drawn analytically, in 3ds Max's layout -----

@dataclasses.dataclass(frozen=True)
class EdgeRow:
    case: str
    edges: str = "split"         # "split", or "whole" (--edges=whole)
    background: bool = False     # -b
    straight: bool = False       # the colour stored straight (3ds Max's A)
    depth: str = "u8"            # "u8", or "u16" (with --depth 16)
    compact: bool = False
    order: str = "id"            # "id", or "depth" (--order=depth)
    group: bool = False          # --group=material

    def options(self):
        return ((["--edges=whole"] if self.edges == "whole" else []) + (["-b"] if self.background else [])
                + (["--depth", "16"] if self.depth == "u16" else []) + (["--compact"] if self.compact else [])
                + (["--order=depth"] if self.order == "depth" else []) + (["--group=material"] if self.group else []))

    def __str__(self):
        return "%s: %s" % (self.case, " ".join(self.options() + (["(stored straight)"] if self.straight else [])) or "defaults")


def resolved_edges(render):
    """Split pixels whose truth is the front object over one object that covers all the rest of
    the pixel, that object among the 8 neighbours: the converter finds it by Z and colour
    whatever other IDs lie around."""
    truth = render.truth
    front, behind = truth.front(), truth.behind_object()
    behind_cover = np.zeros(front.shape)
    for object_id, cover in truth.coverage.items():
        behind_cover[behind == object_id] = cover[behind == object_id]
    among = (neighbour_ids(render.scene.extras["O"]) == behind[None]).any(axis=0)
    return split_candidates(render) & (behind_cover == 1) & among


def edge_expectation(row, render):
    depth = render.layout.colour
    scene, truth = render.scene, render.truth
    full = FULL[depth]
    matte = scene.matte.astype(np.float64) / full
    colour = scene.colour.astype(np.float64) * 255 / full
    premultiplied = colour * matte[..., None] if row.straight else colour
    ids = scene.extras["O"].astype(np.int64)
    layer_ids = sorted(np.unique(ids).tolist())
    names = {i: "Background" if k == 0 else "Object%04d" % i for k, i in enumerate(layer_ids)}
    forced = row.background and 0 in layer_ids
    if forced:
        picture = np.dstack((premultiplied, np.full(matte.shape, 255.0)))
    else:
        picture = np.dstack((premultiplied, matte * 255))
    coverage = {names[i]: np.where(ids == i, matte, 0.0) for i in layer_ids}
    known = np.ones(ids.shape, bool)
    clean = resolved_edges(render)
    if row.edges == "split":
        known = ~split_candidates(render) | clean
        c = scene.extras["C"] / 255
        front, behind = truth.front(), truth.behind_object()
        for y, x in np.argwhere(clean):
            coverage[names[front[y, x]]][y, x] = c[y, x]
            coverage[names[behind[y, x]]][y, x] = 1 - c[y, x]
    # A layer's straight colour is its object's flat colour where only that object covers the
    # pixel, or where the pixel is split between front and behind.
    others = {i: sum((cover > 0).astype(int) for j, cover in truth.coverage.items() if j != i) for i in layer_ids}
    split_here = clean if row.edges == "split" else np.zeros(ids.shape, bool)
    colours, colour_known = {}, {}
    for i in layer_ids:
        if i not in truth.coverage:
            continue  # the ID of pixels no object covers
        colours[names[i]] = np.broadcast_to(truth.colour(i) * 255, ids.shape + (3,))
        alone = (ids == i) & (others[i] == 0)
        colour_known[names[i]] = alone | (split_here & ((truth.front() == i) | (truth.behind_object() == i)))
    # Where the stack goes by depth, the object behind an edge lies below the front one.
    split = clean if row.edges == "split" and row.order == "depth" else None
    return Expected(picture, coverage, known, colours, colour_known, forced=forced,
                    edges=(split, names, truth.front(), truth.behind_object()) if split is not None else None)


def edge_rows():
    """Pairwise over the options: split or whole edges, the front object's ID lower or higher,
    -b or not, stored premultiplied or straight, 8 or 16 bits, standard or compact; then rows
    named for faults seen."""
    cases = ["disc above the plane's ID", "disc below the plane's ID", "disc of ID 0 over the plane",
             "two overlapping discs over the plane", "disc over the plane's end, partly over nothing",
             "T-junction of a disc, a nearer box and the plane"]
    rows = []
    for k, (edges, background, straight, depth, compact) in enumerate(
            itertools.product(("split", "whole"), (False, True), (False, True), ("u8", "u16"), (False, True))):
        rows.append(EdgeRow(cases[k % len(cases)], edges, background, straight, depth, compact))
    rows += [
        # A soft edge over nothing with -b: the straight layer over the forced background once.
        EdgeRow("disc over the plane's end, partly over nothing", "whole", True),
        # Object 0 in front of object 5 with -b.
        EdgeRow("disc of ID 0 over the plane", "split", True),
        # Stored straight with -b: the same layers as stored premultiplied.
        EdgeRow("disc above the plane's ID", "split", True, straight=True),
        # The near disc's edge over the plane, beside a nearer disc: the plane takes what lies behind.
        EdgeRow("T-junction of a disc, a nearer box and the plane"),
        EdgeRow("T-junction of a disc, a nearer box and the plane", depth="u16", compact=False),
        # By depth, whatever the IDs: the front object's ID lower, higher, 0; a T-junction.
        EdgeRow("disc below the plane's ID", order="depth"),
        EdgeRow("disc below the plane's ID", order="depth", compact=True, depth="u8"),
        EdgeRow("disc above the plane's ID", order="depth", depth="u16"),
        EdgeRow("disc of ID 0 over the plane", order="depth"),
        EdgeRow("two overlapping discs over the plane", order="depth", straight=True),
        EdgeRow("T-junction of a disc, a nearer box and the plane", order="depth"),
        EdgeRow("disc below the plane's ID", "split", True, order="depth"),
        # Material groups stack the layers in the groups' order.
        EdgeRow("two overlapping discs, their materials the other way", group=True),
        EdgeRow("two overlapping discs, their materials the other way", group=True, compact=True, order="depth"),
    ]
    return rows


# ----- Cryptomatte images -----

def cryptomatte_expectation(path, names, beauty=True, name=None):
    coverage = reference_cryptomatte(path, name)
    straight = beauty_of(path) if beauty else None
    # A beauty that is 0 everywhere is none: the converter colours the layers by their IDs.
    beauty = beauty and straight.any()
    if beauty:
        alpha = straight[..., 3] / 255
    else:
        alpha = np.minimum(1, sum(coverage.values()))
        straight = np.zeros(alpha.shape + (4,))
    fitted = fitted_coverage({names.get(i, "%08x" % i): v for i, v in coverage.items()}, alpha)
    picture = np.dstack((straight[..., :3] * alpha[..., None], alpha * 255))
    # Every layer of a pixel shows the beauty's colour there.
    colours = {n: straight[..., :3] for n in fitted} if beauty else {}
    colour_known = {n: np.ones(alpha.shape, bool) for n in colours}
    return Expected(picture, fitted, np.ones(alpha.shape, bool), colours, colour_known, colour_checked=beauty)


NAMES = ["bottle", "cup", "plate", "spoon"]


# Each object's distance from the camera in the depth channel, where there is one.
DISTANCES = {"bottle": 5.0, "cup": 2.0, "plate": 8.0, "spoon": 3.0}


def synthetic_cryptomatte(folder, beauty, remainder, depth=None, spread=3, peak=1.2):
    """Four objects meeting along soft edges in a 12 x 8 image (each object's share falls from
    `peak` at its centre by 1 every `spread` pixels, the shares then normalised), over a
    beauty (sRGB colours), or without one; with `remainder` the coverages leave part of the alpha
    to no ID; with `depth` a depth channel of that name, each pixel at the distance of the object
    covering most of it."""
    height, width = 8, 12
    y, x = np.mgrid[0:height, 0:width] + 0.5
    shares = np.stack([np.clip(peak - np.hypot(x - cx, y - cy) / spread, 0, None)
                       for cx, cy in ((3, 3), (8, 2), (5, 6), (10, 6))])
    shares = shares / np.maximum(shares.sum(axis=0), 1)
    alpha = np.minimum(1, shares.sum(axis=0) + (0.2 if remainder else 0))
    order = np.argsort(-shares, axis=0)
    ranks = []
    for r in range(len(NAMES)):
        k = order[r]
        ids = np.where(np.take_along_axis(shares, k[None], 0)[0] > 0,
                       np.array([object_id(n) for n in NAMES], np.uint32)[k], 0).astype(np.uint32)
        ranks.append((ids, np.take_along_axis(shares, k[None], 0)[0]))
    channels = cryptomatte_channels("objects", ranks)
    if depth:
        channels[depth] = np.array([DISTANCES[n] for n in NAMES])[order[0]]
    if beauty:
        colour = np.stack([0.2 + 0.6 * x / width, 0.5 + 0.3 * np.sin(y), 0.9 - 0.8 * y / height], axis=-1)
        channels.update({"R": colour[..., 0] * alpha, "G": colour[..., 1] * alpha, "B": colour[..., 2] * alpha, "A": alpha})
    path = os.path.join(folder, "synthetic.exr")
    write_exr(path, [(channels, cryptomatte_attributes("objects", NAMES))])
    return path, {object_id(n): n for n in NAMES}


@dataclasses.dataclass(frozen=True)
class CryptoRow:
    what: str
    beauty: bool = True
    remainder: bool = False
    depth: Optional[str] = None  # the synthetic file's depth channel
    sample: Optional[str] = None
    cryptomatte: Optional[str] = None
    key: Optional[str] = None    # the sample's attribute key of that Cryptomatte
    options: tuple = ()

    def __str__(self):
        return "Cryptomatte %s %s" % (self.what, " ".join(self.options) or "defaults")


CRYPTO_ROWS = [
    CryptoRow("with a beauty"),
    CryptoRow("with a beauty, 16 bits", options=("--depth", "16")),
    CryptoRow("with a Remainder", remainder=True),
    CryptoRow("with a Remainder, compact", remainder=True, options=("--compact",)),
    CryptoRow("without a beauty", beauty=False),
    CryptoRow("by depth", depth="Z", options=("--order=depth",)),
    CryptoRow("by depth, a Remainder, compact", remainder=True, depth="depth.Z", options=("--order=depth", "--compact")),
    # The shared samples: objects meeting along soft edges in three renderers' files.
    CryptoRow("cornellBox", sample="cornellBox_CryptoWildcard.0001.exr"),
    CryptoRow("multichannel, crypto_object", sample="multichannel.exr", cryptomatte="crypto_object", key="f834d0a",
              options=("--cryptomatte", "crypto_object")),
    CryptoRow("special_chars", sample="special_chars.exr", options=("--depth", "16")),
]


class LayerStackTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def convert(self, source, options):
        out = os.path.join(self.dir, "out.psd")
        result = subprocess.run([CONVERT, "-q", *options, source, "-o", out], capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        return canvas_layers(out)

    def first_off(self, what, off, tolerance, mask=None):
        bad = off > tolerance
        if mask is not None:
            bad &= mask
        if bad.any():
            y, x = np.argwhere(bad)[0]
            self.fail("%s: %d pixels off, first at x %d y %d: off by %.2f, allowed %.2f"
                      % (what, bad.sum(), x, y, off[y, x], np.broadcast_to(tolerance, off.shape)[y, x]))

    def assert_invariants(self, layers, want):
        names = [name for name, _ in layers]
        rgba = [layer for _, layer in layers]
        stacked, shares = stack_of(rgba)
        parts = sum((layer[..., 3] > 0).astype(int) for layer in rgba)
        tolerance = 1 + 0.5 * np.maximum(parts - 1, 0)
        # 1. The stack is the picture.
        off = np.abs(stacked[..., 3] - want.picture[..., 3])
        self.first_off("the stack's alpha", off, tolerance)
        if want.colour_checked:
            off = np.abs(stacked[..., :3] - want.picture[..., :3]).max(axis=-1)
            self.first_off("the stack's colour", off, tolerance)
        # 4. With -b the bottom layer is opaque everywhere.
        if want.forced:
            self.assertTrue((rgba[0][..., 3] == 255).all(), "the forced background is not opaque everywhere")
        # 2. Each object layer's share of the stack is its coverage.
        for k, name in enumerate(names):
            if want.forced and k == 0:
                continue
            self.assertIn(name, want.coverage, "a layer no object gives")
            off = np.abs(shares[k] - want.coverage[name]) * 255
            self.first_off("layer %s's share of the stack" % name, off, tolerance, want.known)
        for name in want.coverage:
            if name not in names:
                self.assertLess(want.coverage[name].max() * 255, 0.5, "no layer for %s" % name)
        if want.edges is not None:
            self.assert_edges_stack_by_depth(names, rgba, want)
        if want.forced:
            return
        # 3. Each layer alone: its object's straight colour, and its coverage where nothing above.
        above = np.zeros(parts.shape, bool)
        for k in range(len(names) - 1, -1, -1):
            name, layer = names[k], rgba[k]
            alpha = layer[..., 3] / 255
            if name in want.colour:
                # The colour shows in the picture by the object's coverage: a colour divided by a
                # small coverage is held to the levels it adds to the picture.
                off = np.abs(layer[..., :3] - want.colour[name]).max(axis=-1) * np.minimum(alpha, want.coverage[name])
                self.first_off("layer %s alone, its colour" % name, off, tolerance, (alpha > 0) & want.colour_known[name])
            off = np.abs(layer[..., 3] - want.coverage[name] * 255)
            self.first_off("layer %s alone, its transparency" % name, off, tolerance, ~above & want.known)
            above |= alpha > 0

    def assert_edges_stack_by_depth(self, names, rgba, want):
        """At every split edge, hiding the front layer leaves the behind layer at the pixel's full
        alpha (no crack), and hiding the behind layer leaves the front layer at exactly its
        coverage (no opaque fringe)."""
        split, layer_of, front, behind = want.edges
        for y, x in np.argwhere(split):
            f, b = names.index(layer_of[front[y, x]]), names.index(layer_of[behind[y, x]])
            without_front, _ = stack_of([layer[y:y + 1, x:x + 1] for k, layer in enumerate(rgba) if k != f])
            without_behind, _ = stack_of([layer[y:y + 1, x:x + 1] for k, layer in enumerate(rgba) if k != b])
            self.assertAlmostEqual(without_front[0, 0, 3], want.picture[y, x, 3], delta=1,
                                   msg="a crack where %s is hidden, at x %d y %d" % (names[f], x, y))
            self.assertAlmostEqual(without_behind[0, 0, 3], want.coverage[names[f]][y, x] * 255, delta=1,
                                   msg="%s alone is not its coverage at x %d y %d" % (names[f], x, y))

    def test_renders_drawn_analytically(self):
        for row in edge_rows():
            with self.subTest(str(row)):
                render = render_case(case_named(row.case), colour=row.depth, straight=row.straight)
                path = os.path.join(self.dir, "render.rla")
                with open(path, "wb") as out:
                    out.write(render.data)
                self.assert_invariants(self.convert(path, row.options()), edge_expectation(row, render))

    def test_depth_order_is_refused_without_depth_and_the_batch_goes_on(self):
        without = os.path.join(self.dir, "flat.rla")
        with_z = os.path.join(self.dir, "deep.rla")
        for path, letters in ((without, "EOCB"), (with_z, "ZEOCB")):
            with open(path, "wb") as out:
                out.write(render_case(case_named("disc below the plane's ID"), letters=letters).data)
        result = subprocess.run([CONVERT, "--order=depth", without, with_z, "-d", self.dir], capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 1)
        self.assertIn("'%s': --order=depth needs the depth of each pixel (3ds Max's Z channel), which the file does not have"
                      % without, result.stderr)
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "flat.psd")))
        self.assertEqual([name for name, _ in canvas_layers(os.path.join(self.dir, "deep.psd"))], ["Object0009", "Background"])
        for options, order, ids in (([], "id", ["2", "9"]), (["--order=depth"], "depth", ["9", "2"])):
            record = listing(subprocess.run([CONVERT, "--list", "--format=json", *options, with_z], capture_output=True,
                                            text=True, check=True, timeout=120).stdout)
            self.assertEqual((record["order"], [item["id"] for item in record["ids"]]), (order, ids))
            self.assertEqual({item["id"]: item["depth"] for item in record["ids"]}, {"2": -20, "9": -100})

    def test_cryptomatte_layers_by_depth_put_the_nearest_on_top(self):
        # Sharper edges, so that each object covers some pixels whole; the Remainder stays lowest.
        path, _ = synthetic_cryptomatte(self.dir, True, True, "objects.Depth.Z", spread=1.5, peak=2)
        names = [name for name, _ in self.convert(path, ["--order=depth"])]
        self.assertEqual(names, ["Remainder"] + sorted(DISTANCES, key=DISTANCES.get, reverse=True))
        record = listing(subprocess.run([CONVERT, "--list", "--format=json", "--order=depth", path], capture_output=True,
                                        text=True, check=True, timeout=120).stdout)
        self.assertEqual(record["order"], "depth")
        self.assertEqual({item["name"]: item["depth"] for item in record["ids"]}, DISTANCES)
        path, _ = synthetic_cryptomatte(self.dir, True, False)
        result = subprocess.run([CONVERT, "--order=depth", path, "-o", os.path.join(self.dir, "x.psd")], capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "tessary-convert: '%s': --order=depth needs a depth channel (Z, depth.Z or a view "
                         "layer's Depth.Z), which the file does not have\n" % path)

    def test_cryptomatte_images(self):
        for row in CRYPTO_ROWS:
            with self.subTest(str(row)):
                if row.sample:
                    path = os.path.join(SAMPLES, row.sample)
                    manifest = manifest_of(path, row.key)
                    want = cryptomatte_expectation(path, manifest, True, row.cryptomatte)
                else:
                    path, manifest = synthetic_cryptomatte(self.dir, row.beauty, row.remainder, row.depth)
                    want = cryptomatte_expectation(path, manifest, row.beauty)
                self.assert_invariants(self.convert(path, list(row.options)), want)


if __name__ == "__main__":
    unittest.main()
