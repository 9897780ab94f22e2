"""The README's picture of an edge before and after split edges: a disc over a plane, converted
with --edges=whole and with the default, enlarged around the disc's right-hand edge, over a
checkerboard: above, the layers stacked with the disc's layer hidden; below, the disc's layer
alone.

    edge_picture.py OUTPUT.png [--convert PATH] [--disc-below]

The converter is PATH, or $TESSARY_CONVERT.
"""
import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(__file__))
from edge_scene import large_disc_over_plane, render_case  # noqa: E402
from psd_layers import canvas_layers, stack  # noqa: E402

SCALE = 8
SQUARE = 4            # checkerboard squares, in source pixels
CROP = (slice(10, 42), slice(50, 82))  # rows and columns around the disc's right-hand edge
LABEL_HEIGHT = 18
GAP = 12
HALVES = [("before (--edges=whole)", ["--edges=whole"]), ("now (split edges)", [])]


def checkerboard(height, width):
    y, x = np.mgrid[0:height, 0:width]
    light = ((y // SQUARE + x // SQUARE) % 2 == 0)[..., None]
    return np.where(light, 235.0, 190.0) * np.ones(3)


def over_checkerboard(layers, crop=CROP):
    """RGB of the layers stacked, cropped to `crop`, over the checkerboard."""
    picture = stack(layers)[crop]
    height, width = picture.shape[:2]
    rgb = picture[..., :3] + (1 - picture[..., 3:4] / 255) * checkerboard(height, width)
    return np.clip(np.round(rgb), 0, 255).astype(np.uint8)


def picture_arguments(doc, disc_below=False):
    """The output picture's name and the converter, from the command line of a picture script
    (with `disc_below`, also whether to give the disc the lower ID)."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--convert", default=os.environ.get("TESSARY_CONVERT"))
    if disc_below:
        parser.add_argument("--disc-below", action="store_true", help="give the disc the lower ID")
    args = parser.parse_args()
    if not args.convert:
        parser.error("name the converter with --convert or $TESSARY_CONVERT")
    return args


def converted_layers(convert, render, options):
    """The layers of `render` converted with `options`: [(name, (h, w, 4) straight RGBA)]."""
    with tempfile.TemporaryDirectory() as folder:
        rla, psd = os.path.join(folder, "render.rla"), os.path.join(folder, "render.psd")
        with open(rla, "wb") as out:
            out.write(render.data)
        if subprocess.run([convert, "-q", *options, rla, "-o", psd]).returncode != 0:
            sys.exit("%s: %s %s failed (its message is above)" % (os.path.basename(sys.argv[0]), convert, " ".join(options)))
        return canvas_layers(psd)


def views(convert, rla, psd, options, disc):
    """RGB over the checkerboard of the PSD's layers but the `disc`th, and of that one alone."""
    if subprocess.run([convert, "-q", *options, rla, "-o", psd]).returncode != 0:
        sys.exit("edge_picture.py: %s failed with %s (its message is above)" % (convert, " ".join(options) or "no options"))
    layers = [rgba for _, rgba in canvas_layers(psd)]
    return over_checkerboard([rgba for k, rgba in enumerate(layers) if k != disc]), over_checkerboard([layers[disc]])


def labelled(rgb, label):
    image = Image.fromarray(rgb).resize((rgb.shape[1] * SCALE, rgb.shape[0] * SCALE), Image.Resampling.NEAREST)
    out = Image.new("RGB", (image.width, image.height + LABEL_HEIGHT), "white")
    out.paste(image, (0, LABEL_HEIGHT))
    ImageDraw.Draw(out).text((2, 3), label, fill="black")
    return out


def main():
    args = picture_arguments(__doc__, disc_below=True)
    disc_id, plane_id = (1, 2) if args.disc_below else (2, 1)
    render = render_case(large_disc_over_plane(disc_id, plane_id))
    disc_layer = sorted(np.unique(render.scene.extras["O"]).tolist()).index(disc_id)  # layers go by ID
    with tempfile.TemporaryDirectory() as folder:
        rla = os.path.join(folder, "disc.rla")
        with open(rla, "wb") as out:
            out.write(render.data)
        panels = []
        for k, (label, options) in enumerate(HALVES):
            hidden, alone = views(args.convert, rla, os.path.join(folder, "%d.psd" % k), options, disc_layer)
            panels.append((labelled(hidden, label + ", disc hidden"), labelled(alone, label + ", disc alone")))
    width, height = panels[0][0].width, panels[0][0].height
    picture = Image.new("RGB", (2 * width + GAP, 2 * height + GAP), "white")
    for column, (hidden, alone) in enumerate(panels):
        picture.paste(hidden, (column * (width + GAP), 0))
        picture.paste(alone, (column * (width + GAP), height + GAP))
    picture.save(args.output)


if __name__ == "__main__":
    main()
