"""What a PSD written for a decoded render must show to an independent reader (psd-tools and
ImageMagick): its layers, their names and pixels, and the merged channels."""
import subprocess

import numpy as np
from psd_tools import PSDImage
from psd_tools.psd import PSD

from max_rla_writer import straight_16bit


def straight_colour(image):
    """The 8-bit straight colour of a render's premultiplied colour: divided by the matte in 16
    bits (v x 257), the high byte of the rounded quotient; kept where the matte is 0."""
    wide = image[..., 0:3].astype(np.int64) * 257
    return (straight_16bit(wide, image[..., 3].astype(np.int64) * 257) >> 8).astype(np.uint8)


def merged_picture(image, force_background, premultiplied=False):
    """The merged image's four channels: the layers over white with the matte as transparency.
    Straight layers give the premultiplied colour plus white by 1 - matte, at most white; layers
    of the stored colour give it times the matte plus white by 1 - matte, rounded. With the
    forced background: the stored colour, opaque."""
    colour = image[..., 0:3].astype(int)
    matte = image[..., 3].astype(int)
    if force_background and (image[..., 5] == 0).any():
        return np.dstack((colour, np.full(matte.shape, 255)))
    if premultiplied:
        alpha = matte[..., None]
        return np.dstack(((colour * alpha + 255 * (255 - alpha) + 127) // 255, matte))
    return np.dstack((np.minimum(255, colour + 255 - matte[..., None]), matte))


def filled_under(image, force_background, premultiplied):
    """(h, w) where the forced background holds what a soft edge of another object leaves of the
    picture rather than the picture itself: only the stack there is known, not the colour."""
    if not force_background or premultiplied:
        return np.zeros(image.shape[:2], bool)
    matte = image[..., 3]
    return (image[..., 5] != 0) & (matte > 0) & (matte < 255)


def expected_layers(image, force_background, premultiplied=False):
    """(name, RGBA array) per layer, in ascending object ID: straight colour under the matte, or
    with `premultiplied` the colour as stored. The forced background is opaque and shows the
    picture, except where filled_under says."""
    ids = sorted(set(np.unique(image[..., 5]).tolist()))
    straight = image[..., 0:3] if premultiplied else straight_colour(image)
    layers = []
    for index, object_id in enumerate(ids):
        mine = image[..., 5] == object_id
        rgba = np.zeros(image.shape[:2] + (4,), np.uint8)
        rgba[mine, 0:3] = straight[mine]
        rgba[mine, 3] = image[mine, 3]
        if force_background and object_id == 0:
            rgba[..., 0:3] = image[..., 0:3]
            rgba[..., 3] = 255
        layers.append(("Background" if index == 0 else "Object%04d" % object_id, rgba))
    return layers


def assert_layer_pixels(test, psd, want):
    """Each layer covers the canvas and holds the RGBA pixels `want` gives for it, in order;
    a failure names the layer and its first wrong pixel."""
    height, width = want[0][1].shape[:2]
    for layer, (name, rgba) in zip(psd, want):
        test.assertEqual(layer.bbox, (0, 0, width, height), name)
        got = np.asarray(layer.topil().convert("RGBA"))
        wrong = np.argwhere((got != rgba).any(axis=2))
        if len(wrong):
            y, x = wrong[0]
            test.fail("layer %s: %d pixels differ, first at x %d y %d: %s, not %s"
                      % (name, len(wrong), x, y, got[y, x].tolist(), rgba[y, x].tolist()))


def premultiplied(rgba):
    """What a layer shows: colour under its alpha, and the alpha."""
    rgba = rgba.astype(int)
    return np.dstack((rgba[..., 0:3] * rgba[..., 3:4] // 255, rgba[..., 3]))


def assert_psd_shows(test, psd_path, image, force_background=False, premultiplied=False):
    psd = PSDImage.open(psd_path)
    height, width = image.shape[:2]
    test.assertEqual((psd.width, psd.height), (width, height))
    want = expected_layers(image, force_background, premultiplied)
    test.assertEqual([layer.name for layer in psd], [name for name, _ in want])
    filled = filled_under(image, force_background and (image[..., 5] == 0).any(), premultiplied)
    got_layers = []
    for layer, (name, rgba) in zip(psd, want):
        test.assertEqual(layer.bbox, (0, 0, width, height), name)
        got = np.asarray(layer.topil().convert("RGBA"))
        got_layers.append(got)
        known = ~filled if len(got_layers) == 1 else np.ones(filled.shape, bool)
        test.assertTrue(np.array_equal(got[known], rgba[known]), "pixels of layer %s differ" % name)
    if filled.any():
        # There the opaque background under the object's soft edge gives the picture again.
        stacked = np.zeros(image.shape[:2] + (3,))
        for got in got_layers:
            alpha = got[..., 3:4] / 255
            stacked = got[..., :3] * alpha + (1 - alpha) * stacked
        off = np.abs(stacked - image[..., :3])[filled].max()
        test.assertLessEqual(off, 1, "the layers stacked over the forced background differ from the picture")
    # The merged image's raw channels (psd-tools' own view of them removes a white matte); the
    # negative layer count marks the fourth as the merged image's transparency.
    with open(psd_path, "rb") as f:
        record = PSD.read(f)
    test.assertEqual(record.layer_and_mask_information.layer_info.layer_count, -len(want))
    channels = record.image_data.get_data(record.header)
    test.assertEqual(len(channels), 4)
    picture = merged_picture(image, force_background, premultiplied)
    for index, channel in enumerate(channels):
        merged = np.frombuffer(channel, np.uint8).reshape(height, width)
        test.assertTrue(np.array_equal(merged, picture[..., index]), "merged channel %d is not the picture" % index)
    identify = subprocess.run(["identify", psd_path], capture_output=True, text=True, check=True)
    frames = identify.stdout.strip().splitlines()
    test.assertEqual(len(frames), len(want) + 1)
    test.assertIn("%dx%d" % (width, height), frames[0])

