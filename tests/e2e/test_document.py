"""What a PSD holds beyond its layers' pixels, held against independent readers: the merged
image (psd-tools' raw channels, ImageMagick's x.psd[0], OpenImageIO's first subimage), the depth
channel and its names, material groups, the sRGB profile, and what --list says of them."""
import io
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import OpenImageIO as oiio
from PIL import ImageCms
from psd_tools import PSDImage
from psd_tools.constants import Resource
from psd_tools.psd import PSD

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edge_scene  # noqa: E402
from listing_schema import listing  # noqa: E402
from max_rla_writer import Scene, encode, expected_layers, to_16bit  # noqa: E402
from image_headers import new_header  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
# Soft matte where the plane ends, edges to split, three depths and two materials.
PARTLY_OVER_NOTHING = edge_scene.case_named("disc over the plane's end, partly over nothing")


def run(*args):
    return subprocess.run([CONVERT, *args], capture_output=True, text=True, timeout=120)


def raw_merged(path):
    """The merged image's channels as stored, (height, width, channels) integers."""
    with open(path, "rb") as f:
        record = PSD.read(f)
    header = record.header
    dtype = ">u2" if header.depth == 16 else np.uint8
    channels = record.image_data.get_data(header)
    return np.stack([np.frombuffer(c, dtype).reshape(header.height, header.width) for c in channels], -1).astype(np.int64)


def layer_records(path):
    with open(path, "rb") as f:
        record = PSD.read(f)
    return record.layer_and_mask_information.layer_info


def expected_depth(z, top):
    """Black near, white far: the covered range over 0..top, uncovered pixels far."""
    covered = np.isfinite(z) & (z > -1e29)
    out = np.full(z.shape, top, np.int64)
    if covered.any():
        near, far = z[covered].max(), z[covered].min()
        spread = (near - z[covered].astype(np.float64)) / (near - far) * top if near > far else 0
        out[covered] = np.round(spread)
    return out


def with_materials(render, materials):
    """The render with its material channel replaced: `materials` maps an object ID to the
    material its pixels carry, or to a function of their count giving each its own, in row order."""
    scene = render.scene
    ids = scene.extras["O"]
    e = np.zeros(ids.shape, np.uint8)
    for object_id, material in materials.items():
        mine = ids == object_id
        e[mine] = material(int(mine.sum())) if callable(material) else material
    extras = dict(scene.extras, E=e)
    return encode(render.layout, Scene(scene.colour, scene.matte, extras))


class DocumentTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def convert(self, path, *options, name=None):
        out = os.path.join(self.dir, name or os.path.basename(path)[:-4] + ".psd")
        result = run("-q", *options, "-o", out, path)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    def test_merged_image_is_the_picture_with_the_matte_as_transparency(self):
        render = edge_scene.render_case(PARTLY_OVER_NOTHING, colour="u16")
        path = self.write("scene.rla", render.data)
        colour16 = to_16bit(render.scene.colour, "u16").astype(np.int64)
        matte16 = to_16bit(render.scene.matte, "u16").astype(np.int64)
        for bits, options in ((8, ()), (8, ("--compact",)), (16, ("--depth", "16"))):
            with self.subTest(bits=bits, options=options):
                psd = self.convert(path, *options, name="merged-%d%s.psd" % (bits, "".join(options)))
                top = 255 if bits == 8 else 65535
                colour = colour16 >> 8 if bits == 8 else colour16
                matte = matte16 >> 8 if bits == 8 else matte16
                picture = np.minimum(top, colour + top - matte[..., None])  # premultiplied colour over white
                raw = raw_merged(psd)
                self.assertEqual(raw.shape[2], 5, "red, green, blue, transparency, depth")
                self.assertTrue(np.array_equal(raw[..., 3], matte), "the transparency is not the matte")
                self.assertTrue(np.array_equal(raw[..., 0:3], picture), "the colour is not the picture over white")
                self.assertEqual(layer_records(psd).layer_count, -len(PSDImage.open(psd)),
                                 "a negative count marks the fourth channel as transparency")
                self.assert_imagemagick_shows(psd, matte * 255 // top, picture * 255 // top)
                self.assert_openimageio_shows(psd, matte, top)

    def assert_imagemagick_shows(self, psd, alpha, over_white):
        height, width = alpha.shape

        def merged(options, raw_format):
            out = subprocess.run(["convert", psd + "[0]", *options, "-depth", "8", raw_format + ":-"],
                                 capture_output=True, check=True)
            return np.frombuffer(out.stdout, np.uint8).reshape(height, width, -1).astype(np.int64)

        self.assertTrue(np.array_equal(merged(["-alpha", "extract"], "gray")[..., 0], alpha), "ImageMagick's alpha")
        shown = merged(["-background", "white", "-alpha", "remove"], "rgb")
        self.assertLessEqual(np.abs(shown - over_white).max(), 1, "ImageMagick's picture over white")

    def assert_openimageio_shows(self, psd, matte, top):
        # oiiotool names the merged image's channels; the last, A, is the one it takes as alpha.
        info = subprocess.run(["oiiotool", "--info", "-v", psd], capture_output=True, text=True, check=True).stdout
        self.assertIn("channel list: R, G, B, A\n", info, "OpenImageIO shows a stray channel")
        image = oiio.ImageInput.open(psd)
        try:
            pixels = image.read_image(0, 0, 0, 4, "float")
        finally:
            image.close()
        self.assertLessEqual(np.abs(np.round(pixels[..., 3] * top) - matte).max(), 0, "OpenImageIO's alpha")

    def test_layers_hold_straight_colour_in_every_reader(self):
        # Whole edges, so each layer is its object's pixels: colour divided by the matte.
        render = edge_scene.render_case(PARTLY_OVER_NOTHING)
        psd = self.convert(self.write("scene.rla", render.data), "--edges=whole")
        want = expected_layers(render.layout, render.scene)
        height, width = want[0][1].shape[:2]
        layers = list(PSDImage.open(psd))
        self.assertEqual([layer.name for layer in layers], [name for name, _ in want])
        config = new_header()
        config.attribute("oiio:UnassociatedAlpha", 1)  # the layers' colour as stored
        image = oiio.ImageInput.open(psd, config)
        try:
            for k, (name, rgba) in enumerate(want):
                magick = subprocess.run(["convert", "%s[%d]" % (psd, k + 1), "-depth", "8", "rgba:-"],
                                        capture_output=True, check=True).stdout
                readings = [("psd-tools", np.asarray(layers[k].topil().convert("RGBA"))),
                            ("ImageMagick", np.frombuffer(magick, np.uint8).reshape(height, width, 4)),
                            ("OpenImageIO", image.read_image(k + 1, 0, 0, 4, "uint8"))]
                shown = rgba[..., 3] > 0
                for reader, got in readings:
                    got = got.astype(np.int64)
                    self.assertTrue(np.array_equal(got[..., 3], rgba[..., 3]), "%s: layer %s's alpha" % (reader, name))
                    self.assertTrue(np.array_equal(got[shown][:, 0:3], rgba[shown][:, 0:3]),
                                    "%s: layer %s's colour" % (reader, name))
        finally:
            image.close()

    def test_depth_channel_is_near_black_far_white(self):
        render = edge_scene.render_case(PARTLY_OVER_NOTHING)
        z = render.scene.extras["Z"]
        one_depth = dict(render.scene.extras, Z=np.where(z > -1e29, np.float32(-7.5), z).astype(np.float32))
        nothing = dict(render.scene.extras, Z=np.full(z.shape, -1e30, np.float32))
        cases = [
            ("three depths", render.data, z),
            ("one depth", encode(render.layout, Scene(render.scene.colour, render.scene.matte, one_depth)), one_depth["Z"]),
            ("nothing covered", encode(render.layout, Scene(render.scene.colour, render.scene.matte, nothing)), nothing["Z"]),
        ]
        for name, data, depth in cases:
            path = self.write(name.replace(" ", "-") + ".rla", data)
            for bits in (8, 16):
                with self.subTest(name, bits=bits):
                    psd = self.convert(path, "--depth", str(bits), name="%s-%d.psd" % (name, bits))
                    want = expected_depth(depth, 255 if bits == 8 else 65535)
                    self.assertTrue(np.array_equal(raw_merged(psd)[..., 4], want))
                    resources = PSDImage.open(psd).image_resources
                    # The first name is the transparency's, as GIMP reads them.
                    self.assertEqual(list(resources.get_data(Resource.ALPHA_NAMES_PASCAL)), ["alpha", "Depth"])
                    self.assertEqual(list(resources.get_data(Resource.ALPHA_NAMES_UNICODE)), ["alpha", "Depth"])
        psd = self.convert(path, "--no-depth-channel", name="no-depth.psd")
        self.assertEqual(raw_merged(psd).shape[2], 4)
        for resource in (Resource.ALPHA_NAMES_UNICODE, Resource.ALPHA_IDENTIFIERS):
            self.assertIsNone(PSDImage.open(psd).image_resources.get_data(resource), resource)

    def test_psd_tools_takes_the_fourth_merged_channel_as_transparency(self):
        # The depth channel follows the transparency; without the channels' identifiers psd-tools
        # took the last channel, the depth, as transparency and showed the near disc see-through.
        render = edge_scene.render_case(PARTLY_OVER_NOTHING)
        path = self.write("scene.rla", render.data)
        coverage = render.truth.coverage
        nearest = coverage[3] == 1
        empty = sum(coverage.values()) == 0
        self.assertTrue(nearest.any() and empty.any())
        for options in ((), ("--compact",), ("--depth", "16"), ("-b",)):
            with self.subTest(options=options):
                psd = self.convert(path, *options, name="composite%s.psd" % "".join(options))
                document = PSDImage.open(psd)
                self.assertEqual(list(document.image_resources.get_data(Resource.ALPHA_IDENTIFIERS)), [0, 1])
                top = 65535 if "16" in options else 255
                matte = raw_merged(psd)[..., 3] * 255 // top
                for reading in ("composite", "topil"):
                    image = getattr(document, reading)()
                    self.assertEqual(image.mode, "RGBA", reading)
                    alpha = np.asarray(image)[..., 3].astype(np.int64)
                    self.assertTrue((alpha[nearest] == 255).all(), "%s: the nearest object is not opaque" % reading)
                    if "-b" not in options:
                        self.assertTrue((alpha[empty] == 0).all(), "%s: the empty area is not transparent" % reading)
                    self.assertTrue(np.array_equal(alpha, matte), "%s: the alpha is not the matte" % reading)

    def test_every_psd_carries_an_srgb_profile(self):
        render = edge_scene.render_case(PARTLY_OVER_NOTHING)
        path = self.write("scene.rla", render.data)
        for options in ((), ("--compact",), ("--depth", "16")):
            with self.subTest(options=options):
                psd = self.convert(path, *options, name="icc%s.psd" % "".join(options))
                data = PSDImage.open(psd).image_resources.get_data(Resource.ICC_PROFILE)
                profile = ImageCms.ImageCmsProfile(io.BytesIO(data))
                self.assertIn("sRGB", ImageCms.getProfileDescription(profile))
                self.assertEqual(profile.profile.xcolor_space.strip(), "RGB")

    def test_material_groups(self):
        # Materials by object ID; a function of the column splits an object's pixels.
        render = edge_scene.render_case(edge_scene.case_named("two overlapping discs over the plane"))

        def tie(count):  # as many pixels of material 8 as of 7, and one of 0 when the count is odd
            return np.array([8] * (count // 2) + [7] * (count // 2) + [0] * (count % 2), np.uint8)

        cases = [
            ("one material each", {1: 1, 3: 2, 6: 3},
             [("Background", None), ("Material 2", ["Object0003"]), ("Material 3", ["Object0006"])]),
            ("shared material, material 0 outside", {1: 4, 3: 0, 6: 4},
             [("Background", None), ("Object0003", None), ("Material 4", ["Object0006"])]),
            ("groups in material order", {1: 0, 3: 9, 6: 5},
             [("Background", None), ("Material 5", ["Object0006"]), ("Material 9", ["Object0003"])]),
            ("a tie goes to the lower material", {1: 0, 3: 0, 6: tie},
             [("Background", None), ("Object0003", None), ("Material 7", ["Object0006"])]),
        ]
        for name, materials, want in cases:
            with self.subTest(name):
                data = with_materials(render, materials)
                path = self.write(name.replace(" ", "-").replace(",", "") + ".rla", data)
                psd = PSDImage.open(self.convert(path, "--group=material"))
                got = [(layer.name, [child.name for child in layer] if layer.is_group() else None) for layer in psd]
                self.assertEqual(got, want)
                records = layer_records(path[:-4] + ".psd").layer_records
                dividers = [r for r in records if r.name == "</Layer group>"]
                self.assertEqual(len(dividers), len([g for g in want if g[1] is not None]))
                for record in dividers:
                    self.assertFalse(record.flags.visible, "a group's divider is hidden")
        plain = self.write("no-materials.rla", edge_scene.render_case(PARTLY_OVER_NOTHING, letters="ZOCB").data)
        good = self.write("materials.rla", render.data)
        result = run("-q", "--group=material", plain, good)
        self.assertEqual(result.returncode, 1)
        self.assertIn(plain, result.stderr)
        self.assertIn("material", result.stderr)
        self.assertFalse(os.path.exists(plain[:-4] + ".psd"))
        self.assertTrue(os.path.exists(good[:-4] + ".psd"), "the batch goes on after the refusal")

    def test_layer_state_targets_a_visible_object_layer(self):
        # Resource 0x0400 gives the target layer's record, 0 the lowest. The record above the
        # lowest, the target of files without groups, is a hidden divider in a file with groups
        # and missing in a file of one layer: those target their topmost object layer.
        discs = edge_scene.render_case(edge_scene.case_named("two overlapping discs over the plane"))
        outside = with_materials(discs, {1: 4, 3: 0, 6: 4})
        one = edge_scene.render_case(edge_scene.EdgeCase("one plane", 8, 8, (edge_scene.plane(0, width=8, height=8),)))
        cases = [
            ("one layer", one.data, [], "Background"),
            ("one layer, compact", one.data, ["--compact"], "Background"),
            ("three layers", discs.data, [], "Object0003"),
            ("three layers, compact", discs.data, ["--compact"], "Object0003"),
            ("groups", discs.data, ["--group=material"], "Object0006"),
            ("groups, compact", discs.data, ["--group=material", "--compact"], "Object0006"),
            ("groups and a layer outside them", outside, ["--group=material"], "Object0006"),
        ]
        for name, data, options, want in cases:
            with self.subTest(name):
                path = self.write(name.replace(" ", "-").replace(",", "") + ".rla", data)
                psd = self.convert(path, *options)
                target = PSDImage.open(psd).image_resources.get_data(Resource.LAYER_STATE_INFO)
                records = layer_records(psd).layer_records
                self.assertLess(target, len(records))
                self.assertEqual(records[target].name, want)
                self.assertTrue(records[target].flags.visible)

    def test_list_tells_edges_groups_and_depth(self):
        render = edge_scene.render_case(edge_scene.case_named("two overlapping discs over the plane"))
        path = self.write("scene.rla", render.data)
        lines = run("--list", path).stdout.splitlines()
        self.assertIn("  material groups: Material 2 (Object0003); Material 3 (Object0006)", lines)
        self.assertIn("  depth: Z from -20 (nearest) to -100 (farthest)", lines)
        self.assertIn("  edges: split (the file has coverage and behind colour channels)", lines)
        record = listing(run("--list", "--format=json", path).stdout)
        self.assertEqual(record["edges"], "split")
        self.assertEqual(record["material_groups"], [{"material": 2, "layers": ["Object0003"]},
                                                     {"material": 3, "layers": ["Object0006"]}])
        self.assertEqual(record["depth"], {"nearest": -20, "farthest": -100})
        bare = self.write("bare.rla", edge_scene.render_case(PARTLY_OVER_NOTHING, letters="O").data)
        lines = run("--list", bare).stdout.splitlines()
        for line in ("  edges: whole (no coverage and behind colour channels)",
                     "  material groups: none (no material channel)", "  depth: no Z channel"):
            self.assertIn(line, lines)


if __name__ == "__main__":
    unittest.main()
