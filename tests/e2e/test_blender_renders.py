"""Cryptomatte images as Blender writes them (tests/data/cryptomatte/blender, with what Blender
itself knew of each scene in expected.json), and the faults real files carry, read against a
reference decoder built on OpenImageIO: layers named as Blender named the objects, stacking to
the view layer's own picture, each layer's share of a pixel its ID's coverage."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import OpenImageIO as oiio
from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cryptomatte_files import cryptomatte_attributes, cryptomatte_channels, object_id, srgb, write_exr  # noqa: E402
from cryptomatte_reference import display_channels, fitted_coverage, reference_cryptomatte  # noqa: E402
from listing_schema import listing  # noqa: E402
from psd_layers import canvas_layers  # noqa: E402
from rla_writer import disc_scene, encode_rla  # noqa: E402
from test_cryptomatte import run  # noqa: E402

RENDERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "cryptomatte", "blender")
with open(os.path.join(RENDERS, "expected.json"), encoding="utf-8") as f:
    BLENDER = json.load(f)


def convert(source, folder, *options):
    """The PSD and what the converter said on standard error."""
    out = os.path.join(folder, "out.psd")
    result = run("-q", "-o", out, *options, source)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return out, result.stderr.decode()


def reference(path, cryptomatte, beauty, view):
    """What the layers must show: the beauty's colour and alpha, each ID's coverage fitted to that
    alpha, and where the ranks' coverages add up to the alpha (within 1/255)."""
    planes = display_channels(path, view)
    alpha = np.clip(planes.get(beauty + ".A", np.ones(next(iter(planes.values())).shape)), 0, 1).astype(np.float64)
    colour = np.stack([planes[beauty + "." + c] for c in "RGB"], axis=-1).astype(np.float64)
    coverage = reference_cryptomatte(path, cryptomatte, view)
    consistent = np.abs(sum(coverage.values()) - alpha) <= 1 / 255
    fitted = fitted_coverage(coverage, alpha)
    del fitted["Remainder"]
    return colour, alpha, fitted, consistent


def shares(layers):
    """Each layer's share of every pixel: its alpha times what the layers above leave."""
    above = np.ones(layers[0][1].shape[:2])
    out = {}
    for name, rgba in reversed(layers):
        alpha = rgba[..., 3] / 255
        out[name] = alpha * above
        above = above * (1 - alpha)
    return out


class BlenderRenderTest(unittest.TestCase):
    """Every render with the defaults; two of them with every variant."""

    def check(self, file, cryptomatte, beauty, options=(), view=None, linear=False):
        path = os.path.join(RENDERS, file)
        expected = BLENDER[file]["cryptomattes"][cryptomatte]
        names = {int(e["float_bits"], 16): n for n, e in expected["hashes"].items()}
        colour, alpha, coverage, consistent = reference(path, cryptomatte, beauty, view)
        with tempfile.TemporaryDirectory() as folder:
            psd_path, _ = convert(path, folder, *options)
            layers = canvas_layers(psd_path)
        self.assertEqual({n for n, _ in layers} - {"Remainder"}, set(expected["names"]))
        # The stack, premultiplied: where every part of the pixel has the beauty's colour.
        share = shares(layers)
        stacked = sum(share[n][..., None] * rgba[..., :3] for n, rgba in layers)
        encode = (lambda v: np.clip(v, 0, 1)) if linear else srgb
        straight = encode(colour / np.maximum(alpha, 1e-30)[..., None])
        picture = 255 * straight * alpha[..., None]
        self.assertLess(np.abs(stacked - picture)[consistent].max(), 2.5)
        np.testing.assert_allclose(sum(share.values()) * 255, alpha * 255, atol=2)
        for i, name in names.items():
            if name in share:
                np.testing.assert_allclose(share[name] * 255, coverage[i] * 255, atol=2.5, err_msg=name)
        print("%s %s %s: %d of %d pixels whose coverages do not add up to the alpha" %
              (file, cryptomatte, " ".join(options), (~consistent).sum(), consistent.size), file=sys.stderr)

    def test_every_render_with_the_defaults(self):
        for file, cryptomatte, beauty, view in [
                ("passes.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", None),
                ("view_layers.exr", "Characters.CryptoObject", "Characters.Combined", None),
                ("quoted_names.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", None),
                ("raw_hashes.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", None),
                ("stereo.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", "left")]:
            with self.subTest(file):
                self.check(file, cryptomatte, beauty, view=view)

    def test_two_renders_with_every_variant(self):
        for file, cryptomatte, beauty, options in [
                ("passes.exr", "ViewLayer.CryptoMaterial", "ViewLayer.Combined", ["--cryptomatte=ViewLayer.CryptoMaterial"]),
                ("passes.exr", "ViewLayer.CryptoObject", "ViewLayer.AO", ["--beauty=ViewLayer.AO"]),
                ("passes.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", ["--depth=16"]),
                ("passes.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", ["--compact"]),
                ("passes.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", ["--linear"]),
                ("view_layers.exr", "Set.CryptoObject", "Set.Combined", ["--cryptomatte=Set.CryptoObject"]),
                ("view_layers.exr", "Set.CryptoObject", "Set.Combined", ["--cryptomatte=Set.CryptoObject", "--depth=16"]),
                ("view_layers.exr", "Set.CryptoObject", "Set.Combined", ["--cryptomatte=Set.CryptoObject", "--compact"]),
                ("view_layers.exr", "Characters.CryptoObject", "Set.Combined", ["--beauty=Set.Combined", "--linear"]),
                ("stereo.exr", "ViewLayer.CryptoObject", "ViewLayer.Combined", ["--view=right"])]:
            with self.subTest(file, options=options):
                view = "right" if "--view=right" in options else "left" if file == "stereo.exr" else None
                self.check(file, cryptomatte, beauty, options, view=view, linear="--linear" in options)

    def test_the_listing_names_the_beauty_and_the_views(self):
        for file, options, beauty, views, view in [
                ("passes.exr", [], "ViewLayer.Combined", [], None),
                ("view_layers.exr", ["--cryptomatte=Set.CryptoObject"], "Set.Combined", [], None),
                ("stereo.exr", [], "ViewLayer.Combined", ["left", "right"], "left"),
                ("stereo.exr", ["--view=right"], "ViewLayer.Combined", ["left", "right"], "right")]:
            with self.subTest(file, options=options):
                result = run("--list", "--format=json", *options, os.path.join(RENDERS, file))
                self.assertEqual(result.returncode, 0, result.stderr)
                record = listing(result.stdout)
                self.assertEqual((record["beauty"], record["views"], record["view"]), (beauty, views, view))


def one_row(values):
    return np.asarray(values, np.float64).reshape(1, -1)


def two_objects(name="objects", names=("cup", "plate"), **attributes):
    """Two pixels, the first object's and the second's, under an opaque grey beauty."""
    ids = one_row([object_id(n) for n in names]).astype(np.uint32)
    channels = {c: one_row([0.5, 0.5]) for c in "RGB"}
    channels["A"] = one_row([1, 1])
    channels.update(cryptomatte_channels(name, [(ids, one_row([1, 1]))]))
    return channels, cryptomatte_attributes(name, names, **attributes)


def hex_id(name):
    return "%08x" % object_id(name)


class ManifestFaultTest(unittest.TestCase):
    """A manifest is a help: whatever is wrong with it, the file converts, the names that can be
    trusted are kept and one warning says what was wrong."""

    def test_faulty_manifests(self):
        pipe, gloss = 'Pipe 3/4" copper', "D:\\lib\\paint\\red gloss"
        cases = [
            ("unescaped quotes and backslashes", (pipe, gloss),
             {"manifest": '{"%s":"%s","%s":"%s"}' % (pipe, hex_id(pipe), gloss, hex_id(gloss))},
             {pipe, gloss}, "is not valid JSON (at byte 13); read entry by entry, it gave 2 names; it names every ID of the image"),
            ("empty", ("cup", "plate"), {"manifest": ""}, {hex_id("cup"), hex_id("plate")},
             "is faulty: it is empty; 2 of the image's 2 IDs go by their hex digits"),
            ("short hex", ("cup", "plate"), {"manifest": '{"cup":"%s","plate":"%s"}' % (hex_id("cup").lstrip("0") or "0", hex_id("plate"))},
             {"cup", "plate"}, None),
            ("cut short", ("cup", "plate"), {"manifest": '{"cup":"%s","plate":"%s' % (hex_id("cup"), hex_id("plate")[:4])},
             {"cup", hex_id("plate")}, "read entry by entry, it gave 1 name; 1 of the image's 2 IDs go by their hex digits"),
            ("sidecar not JSON", ("cup", "plate"), {"manifest": None, "manif_file": "names.json"}, {hex_id("cup"), hex_id("plate")},
             "the manifest of Cryptomatte 'objects' ('%s') is faulty: it is not a JSON object"),
        ]
        for what, names, attributes, layers, warning in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                source = os.path.join(folder, "in.exr")
                write_exr(source, [two_objects(names=names, **attributes)])
                with open(os.path.join(folder, "names.json"), "w", encoding="utf-8") as f:
                    f.write('["cup", "plate"]')
                psd_path, stderr = convert(source, folder)
                self.assertEqual({layer.name for layer in PSDImage.open(psd_path)}, layers)
                if warning is None:
                    self.assertEqual(stderr, "")
                else:
                    if "%s" in warning:
                        warning %= os.path.join(folder, "names.json")
                    self.assertEqual(stderr.count("\n"), 1, stderr)
                    self.assertIn(warning, stderr)

    def test_raw_hashes_name_their_ids(self):
        # Blender's own: the manifest gives the hash, the pixels its converted value.
        result = run("--list", "--format=json", os.path.join(RENDERS, "raw_hashes.exr"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        expected = BLENDER["raw_hashes.exr"]["cryptomattes"]["ViewLayer.CryptoObject"]
        raw = expected["exponent_0"] + expected["exponent_255"]
        got = {entry["name"]: entry["id"] for entry in listing(result.stdout)["ids"]}
        self.assertEqual(got, {n: e["float_bits"] for n, e in expected["hashes"].items()})
        self.assertTrue(all(expected["hashes"][n]["hash"] != got[n] for n in raw))


class ChannelFaultTest(unittest.TestCase):
    """Channels as real files store them."""

    def test_ids_that_are_not_32_bit_float_are_refused(self):
        cases = [("Blender's File Output node at half", os.path.join(RENDERS, "half_ids.exr"), "CryptoObject00.R", "16-bit half float")]
        with tempfile.TemporaryDirectory() as folder:
            for kind, words in (("half", "16-bit half float"), ("uint", "32-bit integers")):
                path = os.path.join(folder, kind + ".exr")
                write_exr(path, [two_objects()], types={"objects00.R": kind, "objects00.B": kind})
                cases.append((kind, path, "objects00.R", words))
            for what, path, channel, words in cases:
                with self.subTest(what):
                    result = run("-o", os.path.join(folder, "out.psd"), path)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn("IDs in '%s' as %s, which does not keep them: save Cryptomatte as 32-bit float" % (channel, words),
                                  result.stderr.decode())
                    self.assertFalse(os.path.exists(os.path.join(folder, "out.psd")))

    def test_views_and_parts(self):
        stereo = os.path.join(RENDERS, "stereo.exr")
        with tempfile.TemporaryDirectory() as folder:
            # A rank group in a part of its own, its channels named without the layer: readers of
            # multi-part files take the part's name for it.
            channels, attributes = two_objects(name="ViewLayer.CryptoObject")
            beauty = {"ViewLayer.Combined." + c: channels[c] for c in "RGBA"}
            group = "ViewLayer.CryptoObject00"
            ranks = {c: channels[group + "." + c] for c in "RGBA"}
            multi_part = os.path.join(folder, "parts.exr")
            write_exr(multi_part, [(beauty, dict(attributes, **{"oiio:subimagename": "beauty"})),
                                   (ranks, {"oiio:subimagename": group})])
            cases = [("stereo, the first view", stereo, [], {"Floor", "Table", "Chair", "Lamp", "Vase"}),
                     ("stereo, the right view", stereo, ["--view=right"], {"Floor", "Table", "Chair", "Lamp", "Vase"}),
                     ("a view the file has not", stereo, ["--view=centre"], "no view named 'centre' (the file has 'left', 'right')"),
                     ("a view of a file without views", multi_part, ["--view=left"], "no view named 'left': the file holds one view"),
                     ("rank groups in parts of their own", multi_part, [], {"cup", "plate"})]
            for what, path, options, expected in cases:
                with self.subTest(what):
                    result = run("-q", "-o", os.path.join(folder, "out.psd"), *options, path)
                    if isinstance(expected, str):
                        self.assertEqual(result.returncode, 1)
                        self.assertIn(expected, result.stderr.decode())
                    else:
                        self.assertEqual(result.returncode, 0, result.stderr)
                        names = {layer.name for layer in PSDImage.open(os.path.join(folder, "out.psd"))}
                        self.assertEqual(names - {"Remainder"}, expected)


class NameAndListingTest(unittest.TestCase):
    """Names the PSD cannot hold as they are, coverage a JSON listing cannot print as it is."""

    def test_a_name_with_control_characters_opens_everywhere(self):
        names = ("nul\0in the middle", "tab\there")
        expected = ["nul_in the middle", "tab_here"]
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.exr")
            write_exr(source, [two_objects(names=names)])
            psd_path, _ = convert(source, folder)
            self.assertEqual(sorted(layer.name for layer in PSDImage.open(psd_path)), expected)
            # OpenImageIO: the merged image and one subimage a layer.
            image = oiio.ImageBuf(psd_path)
            self.assertEqual((image.roi.width, image.nsubimages), (2, 3), image.geterror())
            magick = subprocess.run(["identify", "-format", "%[label]\n", psd_path], capture_output=True, text=True)
            self.assertEqual(magick.returncode, 0, magick.stderr)
            self.assertEqual(sorted(magick.stdout.split("\n")[1:3]), expected)

    def test_infinite_coverage_lists_as_json(self):
        with tempfile.TemporaryDirectory() as folder:
            channels, attributes = two_objects()
            channels["objects00.G"] = one_row([np.inf, 0.5])
            source = os.path.join(folder, "in.exr")
            write_exr(source, [(channels, attributes)])
            result = run("--list", "--format=json", source)
            self.assertEqual(result.returncode, 0, result.stderr)
            coverage = {entry["name"]: entry["pixels"] for entry in listing(result.stdout)["ids"]}
            self.assertEqual(coverage, {"cup": 1.0, "plate": 0.5})

    def test_openexr_options_on_an_rla_render_say_they_do_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.rla")
            with open(source, "wb") as f:
                f.write(encode_rla(disc_scene(40, 20, 2)))
            result = run("-q", "--beauty=Combined", "--view=left", "-o", os.path.join(folder, "out.psd"), source)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr.decode().splitlines(),
                             ["tessary-convert: '%s': --beauty, --view: for OpenEXR images only, nothing for an RLA render" % source])


if __name__ == "__main__":
    unittest.main()
