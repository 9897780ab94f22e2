"""Cryptomatte images (OpenEXR) into layered PSDs, read back with psd-tools: the real samples
of three renderers, and small files written with OpenImageIO for ranks, parts, Remainder and
scaled-down coverage. Stacking the layers must give the beauty in sRGB and its alpha."""
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import OpenImageIO as oiio
from PIL import Image, ImageCms
from psd_tools import PSDImage
from psd_tools.constants import Resource

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cryptomatte_files import (cryptomatte_attributes, cryptomatte_channels, object_id, srgb,  # noqa: E402
                               write_exr)
from listing_schema import listing  # noqa: E402
from psd_layers import canvas_layers, stack  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "cryptomatte")


def run(*args, **kwargs):
    return subprocess.run([CONVERT, *args], capture_output=True, timeout=120, **kwargs)


def convert(source, folder, *options):
    out = os.path.join(folder, "out.psd")
    result = run("-q", "-o", out, *options, source)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return out


def manifest_of(path, key=None):
    """{id: name} of the file's embedded manifest, or of its sidecar file, read by oiiotool (which
    prints a string attribute between quotes, as it is)."""
    info = subprocess.run(["oiiotool", "--info", "-v", path], capture_output=True, text=True, check=True).stdout
    for line in info.splitlines():
        field, _, value = line.strip().partition(": ")
        if field.startswith("cryptomatte/") and (key is None or key in field):
            if field.endswith("/manifest"):
                return {int(v, 16): n for n, v in json.loads(value[1:-1]).items()}
            if field.endswith("/manif_file"):
                with open(os.path.join(os.path.dirname(path), value[1:-1]), encoding="utf-8") as f:
                    return {int(v, 16): n for n, v in json.load(f).items()}
    raise AssertionError("no manifest in " + path)


def beauty_of(path):
    """(h, w, 4) straight sRGB colour as 8-bit levels and alpha as 0..255 on the display window,
    from the file's R, G, B, A as oiiotool picks them out and OpenImageIO reads them."""
    with tempfile.TemporaryDirectory() as folder:
        rgba = os.path.join(folder, "rgba.exr")
        subprocess.run(["oiiotool", path, "--ch", "R,G,B,A", "-o", rgba], check=True, capture_output=True, timeout=120)
        image = oiio.ImageBuf(rgba)
        pixels = image.get_pixels(oiio.FLOAT).astype(np.float64)
        roi, full = image.roi, image.roi_full
    alpha = np.clip(pixels[..., 3:4], 0, 1)
    straight = np.where(alpha > 0, pixels[..., :3] / np.maximum(alpha, 1e-30), pixels[..., :3])
    out = np.zeros((full.height, full.width, 4))
    y, x = roi.ybegin - full.ybegin, roi.xbegin - full.xbegin
    out[y:y + roi.height, x:x + roi.width] = np.concatenate((srgb(straight), alpha), axis=-1) * 255
    return out


def composite(psd_path):
    """The stacked layers as straight colour and alpha, 8-bit levels, and the layers by name."""
    layers = canvas_layers(psd_path)
    stacked = stack([rgba for _, rgba in layers])
    alpha = stacked[..., 3:4]
    straight = stacked[..., :3] / np.maximum(alpha / 255, 1e-9)
    return np.concatenate((straight, alpha), axis=-1), dict(layers)


class SampleTest(unittest.TestCase):
    """The samples as the renderers wrote them."""

    # file, canvas size
    CASES = [("cornellBox_CryptoWildcard.0001.exr", (960, 540)),
             ("special_chars.exr", (64, 64)),
             ("multichannel.exr", (128, 128)),
             ("sidecar_manifest.exr", (64, 64))]

    def test_layers_are_named_from_the_manifest(self):
        for name, size in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(SAMPLES, name)
                psd = PSDImage.open(convert(path, folder))
                self.assertEqual((psd.width, psd.height), size)
                names = [layer.name for layer in psd]
                manifest_names = set(manifest_of(path, "f834d0a" if name == "multichannel.exr" else None).values())
                self.assertTrue(set(names) - {"Remainder"} <= manifest_names, set(names) - manifest_names)
                self.assertEqual(len(names), len(set(names)))
                if name == "special_chars.exr":
                    self.assertEqual(set(names), {'name containing a "quote"  ', "name_containing/slash", "равнина",
                                                  "name, with, comma"})

    def test_layers_recompose_the_beauty_inside_the_data_window(self):
        # multichannel's beauty is coloured; the Cornell box's is black, within a wider display window.
        for name, data_columns in (("multichannel.exr", (0, 128)), ("cornellBox_CryptoWildcard.0001.exr", (167, 793))):
            path = os.path.join(SAMPLES, name)
            expected = beauty_of(path)
            for options in (["--depth=8"], ["--depth=16"], ["--compact"], ["--compact", "--depth=16"]):
                with self.subTest(name, options=options), tempfile.TemporaryDirectory() as folder:
                    out = convert(path, folder, *options)
                    got, _ = composite(out)
                    merged = PSDImage.open(out).numpy() * 255
                    np.testing.assert_allclose(merged[..., 3], expected[..., 3], atol=1)
                    np.testing.assert_allclose(got[..., 3], expected[..., 3], atol=2)
                    covered = expected[..., 3] > 12
                    np.testing.assert_allclose(got[..., :3][covered], expected[..., :3][covered], atol=2)
                    left, right = data_columns
                    self.assertEqual(got[:, :left, 3].max(initial=0), 0)
                    self.assertEqual(got[:, right:, 3].max(initial=0), 0)
                    self.assertGreater(got[:, left:right, 3].mean(), 200)

    def test_without_a_beauty_each_layer_takes_its_ids_colour(self):
        for name in ("special_chars.exr", "sidecar_manifest.exr"):
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(SAMPLES, name)
                ids = {n: i for i, n in manifest_of(path).items()}
                for layer_name, rgba in canvas_layers(convert(path, folder)):
                    i = ids[layer_name]
                    shown = rgba[..., 3] > 0
                    self.assertTrue(shown.any(), layer_name)
                    colour = np.array([(i >> 16) & 255, (i >> 8) & 255, i & 255])
                    np.testing.assert_allclose(rgba[shown][:, :3], np.broadcast_to(colour, (shown.sum(), 3)), atol=1)

    def test_a_sidecar_out_of_reach_names_layers_by_id_and_says_why(self):
        path = os.path.join(SAMPLES, "sidecar_manifest.exr")
        ids = {"%08x" % i for i in manifest_of(path)}
        for what, source, why in [
                ("from standard input", "-", b"which standard input has not"),
                ("without its sidecar", "alone.exr",
                 b"cannot read the Cryptomatte manifest 'sidecar_manifest.crypto_asset.json': No such file")]:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder, open(path, "rb") as image:
                shutil.copy(path, os.path.join(folder, "alone.exr"))
                result = run("-q", "-o", "out.psd", source, stdin=image, cwd=folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(why, result.stderr)
                self.assertIn(b"; layers are named by their IDs\n", result.stderr)
                self.assertTrue({layer.name for layer in PSDImage.open(os.path.join(folder, "out.psd"))} <= ids)


def one_pixel_row(values):
    return np.asarray([values], dtype=np.float64)


class SyntheticTest(unittest.TestCase):
    """Files written for one rule each: pixels along one row."""

    NAMES = ["bottle", "cup", "plate", "spoon"]

    def ids(self, *names):
        return one_pixel_row([object_id(n) if n else 0 for n in names]).astype(np.uint32)

    def convert_parts(self, parts, *options):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.exr")
            write_exr(source, parts)
            got, layers = composite(convert(source, folder, *options))
            return got, layers

    def beauty(self, colour, alpha):
        alpha = one_pixel_row(alpha)
        colour = np.asarray(colour, np.float64).reshape(1, -1, 3)
        return {"R": colour[..., 0] * alpha, "G": colour[..., 1] * alpha, "B": colour[..., 2] * alpha, "A": alpha}

    def test_every_rank_group_is_read(self):
        # Three groups of two ranks; the second pixel's objects lie in ranks 4 and 5 only.
        zero = self.ids(None, None)
        ranks = [(self.ids("cup", None), one_pixel_row([1, 0]))] + [(zero, one_pixel_row([0, 0]))] * 3 + [
            (self.ids(None, "plate"), one_pixel_row([0, 0.75])), (self.ids(None, "spoon"), one_pixel_row([0, 0.25]))]
        for suffixes in ("RGBA", "rgba", ("red", "green", "blue", "alpha")):
            with self.subTest(suffixes=suffixes):
                channels = dict(self.beauty([[0.2, 0.4, 0.6], [1, 0.5, 0]], [1, 1]))
                channels.update(cryptomatte_channels("objects", ranks, groups=3, suffixes=suffixes))
                got, layers = self.convert_parts([(channels, cryptomatte_attributes("objects", self.NAMES))])
                self.assertEqual(set(layers), {"cup", "plate", "spoon"})
                np.testing.assert_allclose(got[0, :, 3], [255, 255], atol=1)
                np.testing.assert_allclose(got[0, :, :3], 255 * srgb(np.array([[0.2, 0.4, 0.6], [1, 0.5, 0]])), atol=2)
                # The plate covers more than the spoon: it lies below, and fills what the spoon's
                # quarter above it leaves.
                self.assertAlmostEqual(layers["plate"][0, 1, 3], 255, delta=1)
                self.assertAlmostEqual(layers["spoon"][0, 1, 3], 64, delta=1)

    def test_mattes_and_beauty_in_different_parts(self):
        beauty = self.beauty([[0.5, 0.25, 1], [0, 1, 0]], [1, 0.5])
        mattes = cryptomatte_channels("crypto_object", [(self.ids("cup", "bottle"), one_pixel_row([1, 0.5]))])
        got, layers = self.convert_parts([(beauty, {}), (mattes, cryptomatte_attributes("crypto_object", self.NAMES))])
        self.assertEqual(set(layers), {"cup", "bottle"})
        np.testing.assert_allclose(got[0, :, 3], [255, 127.5], atol=1)
        np.testing.assert_allclose(got[0, :, :3], 255 * srgb(np.array([[0.5, 0.25, 1], [0, 1, 0]])), atol=2)

    def test_coverage_short_of_alpha_goes_to_remainder_and_id_0_is_background(self):
        # Pixel 1: the cup covers 0.6 of an opaque pixel; pixel 2: ID 0 covers half, the cup the rest.
        ranks = [(self.ids("cup", None), one_pixel_row([0.6, 0.5])), (self.ids(None, "cup"), one_pixel_row([0, 0.5]))]
        channels = dict(self.beauty([[1, 1, 1], [0, 0, 1]], [1, 1]))
        channels.update(cryptomatte_channels("objects", ranks))
        got, layers = self.convert_parts([(channels, cryptomatte_attributes("objects", self.NAMES))])
        self.assertEqual(list(layers), ["Remainder", "cup"])
        # The cup shows its own coverage; the remainder below fills the rest of the opaque pixel.
        np.testing.assert_allclose(layers["cup"][0, :, 3], [153, 127.5], atol=1)
        np.testing.assert_allclose(layers["Remainder"][0, :, 3], [255, 255], atol=1)
        np.testing.assert_allclose(got[0, :, 3], [255, 255], atol=1)
        np.testing.assert_allclose(got[0, :, :3], [[255, 255, 255], [0, 0, 255]], atol=2)

    def test_coverage_beyond_alpha_is_scaled_down(self):
        ranks = [(self.ids("cup"), one_pixel_row([0.6])), (self.ids("plate"), one_pixel_row([0.6]))]
        channels = dict(self.beauty([[0.5, 0.5, 0.5]], [0.6]))
        channels.update(cryptomatte_channels("objects", ranks))
        got, layers = self.convert_parts([(channels, cryptomatte_attributes("objects", self.NAMES))])
        self.assertNotIn("Remainder", layers)
        low, high = sorted(layers, key=lambda n: object_id(n))  # equal coverage: the lower ID lies lower
        np.testing.assert_allclose([layers[low][0, 0, 3], layers[high][0, 0, 3]], [0.3 / 0.7 * 255, 0.3 * 255], atol=1)
        np.testing.assert_allclose(got[0, 0, 3], 0.6 * 255, atol=1)

    def test_layers_too_faint_to_show_are_left_out_and_not_listed(self):
        # One pixel per ID, each with the beauty's alpha 16/65535 above the ID's coverage: a
        # Remainder of float noise. A layer is written where some pixel's coverage passes half an
        # 8-bit level (128.5/65535), or 1/65535 in a 16-bit file.
        names = ["cup", "plate", "spoon", "bottle", "knife"]
        coverage = np.array([0.5, 129, 128, 2, 1]) / np.array([1, 65535, 65535, 65535, 65535])
        ranks = [(self.ids(*names), one_pixel_row(coverage))]
        channels = dict(self.beauty([[0.5, 0.5, 0.5]] * len(names), coverage + 16 / 65535))
        channels.update(cryptomatte_channels("objects", ranks))
        shown = {"--depth=8": {"cup", "plate"}, "--depth=16": {"cup", "plate", "spoon", "bottle", "Remainder"}}
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.exr")
            write_exr(source, [(channels, cryptomatte_attributes("objects", names))])
            for depth, layers in shown.items():
                with self.subTest(depth):
                    psd = PSDImage.open(convert(source, folder, depth))
                    self.assertEqual({layer.name for layer in psd}, layers)
            listed = listing(run("--list", "--format=json", source).stdout)
            self.assertEqual([entry["name"] for entry in listed["ids"]], ["cup", "plate"])
            text = run("--list", source).stdout.decode()
            self.assertIn(": 5 x 1 pixels, 2 IDs in Cryptomatte 'objects'", text)

    def test_linear_keeps_linear_values_under_a_linear_profile(self):
        ranks = [(self.ids("cup"), one_pixel_row([1]))]
        channels = dict(self.beauty([[0.2, 0.4, 0.6]], [1]))
        channels.update(cryptomatte_channels("objects", ranks))
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.exr")
            write_exr(source, [(channels, cryptomatte_attributes("objects", self.NAMES))])
            for options, profile_name, levels in (([], "sRGB (Tessary)", 255 * srgb(np.array([0.2, 0.4, 0.6]))),
                                                  (["--linear"], "Linear sRGB (Tessary)", [51, 102, 153])):
                with self.subTest(options=options):
                    psd_path = convert(source, folder, *options)
                    got, _ = composite(psd_path)
                    np.testing.assert_allclose(got[0, 0, :3], levels, atol=1)
                    # LittleCMS, reading the profile, takes the layer's levels back to the same sRGB.
                    data = PSDImage.open(psd_path).image_resources.get_data(Resource.ICC_PROFILE)
                    profile = ImageCms.ImageCmsProfile(io.BytesIO(data))
                    self.assertEqual(ImageCms.getProfileDescription(profile).strip(), profile_name)
                    pixel = Image.new("RGB", (1, 1), tuple(int(round(v)) for v in got[0, 0, :3]))
                    shown = ImageCms.profileToProfile(pixel, profile, ImageCms.createProfile("sRGB")).getpixel((0, 0))
                    np.testing.assert_allclose(shown, 255 * srgb(np.array([0.2, 0.4, 0.6])), atol=3)

    def test_refusals_name_what_is_wrong(self):
        ranks = [(self.ids("cup"), one_pixel_row([1]))]
        cases = [({"note": "no Cryptomatte here"}, "without Cryptomatte"),
                 (cryptomatte_attributes("objects", self.NAMES, hash="SHA1"), "'SHA1'"),
                 (cryptomatte_attributes("objects", self.NAMES, conversion="uint32_to_half"), "'uint32_to_half'"),
                 (cryptomatte_attributes("objects", [], manifest=None, manif_file="/etc/names.json"), "relative path")]
        for attributes, message in cases:
            with self.subTest(message), tempfile.TemporaryDirectory() as folder:
                source = os.path.join(folder, "in.exr")
                write_exr(source, [(cryptomatte_channels("objects", ranks), attributes)])
                result = run("-o", os.path.join(folder, "out.psd"), source)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr.decode())
                self.assertFalse(os.path.exists(os.path.join(folder, "out.psd")))

    def test_options_of_the_other_format_are_named_once_as_doing_nothing(self):
        ranks = [(self.ids("cup"), one_pixel_row([1]))]
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.exr")
            write_exr(source, [(cryptomatte_channels("objects", ranks), cryptomatte_attributes("objects", self.NAMES))])
            result = run("-q", "-b", "--edges=whole", "--group=material", "-o", os.path.join(folder, "out.psd"), source)
            self.assertEqual(result.returncode, 0, result.stderr)
            warnings = result.stderr.decode().splitlines()
            self.assertEqual(len(warnings), 1, warnings)
            self.assertIn("--force-background, --edges, --group", warnings[0])


class ListTest(unittest.TestCase):
    """--list in its three formats."""

    PATH = os.path.join(SAMPLES, "multichannel.exr")

    def listing(self, *options):
        result = run("--list", *options, self.PATH)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode()

    def test_json_names_the_cryptomattes_and_each_id(self):
        for chosen, key in ((None, "f834d0a"), ("crypto_asset", "28322e9")):
            with self.subTest(chosen):
                report = listing(self.listing("--format=json", *(["--cryptomatte=" + chosen] if chosen else [])))
                self.assertEqual(report["cryptomattes"], ["crypto_asset", "crypto_material", "crypto_object"])
                self.assertEqual(report["cryptomatte"], chosen or "crypto_object")
                manifest = manifest_of(self.PATH, key)
                for entry in report["ids"]:
                    self.assertRegex(entry["id"], "^[0-9a-f]{8}$")
                    self.assertEqual(entry["name"], manifest[int(entry["id"], 16)])
                    self.assertIsInstance(entry["pixels"], float)
                coverages = [entry["pixels"] for entry in report["ids"]]
                self.assertEqual(coverages, sorted(coverages, reverse=True))

    def test_text_and_tsv_give_the_same_fields(self):
        ids = listing(self.listing("--format=json"))["ids"]
        text = self.listing().splitlines()
        self.assertIn("crypto_asset, crypto_material, crypto_object", text[1])
        self.assertEqual(text[2:4], ["  beauty: R,G,B,A", "  order: coverage (the largest at the bottom)"])
        rows = [line.split("\t") for line in self.listing("--format=tsv").splitlines()]
        self.assertEqual(rows[0], ["file", "width", "height", "cryptomatte", "id", "pixels", "name"])
        for entry, line, row in zip(ids, text[4:], rows[1:]):
            self.assertEqual(line, "  %s: %s pixels (%s)" % (entry["id"], row[5], entry["name"]))
            self.assertEqual(row[3:], ["crypto_object", entry["id"], row[5], entry["name"]])
            self.assertAlmostEqual(float(row[5]), entry["pixels"])
        self.assertEqual(len(rows) - 1, len(ids))


if __name__ == "__main__":
    unittest.main()
