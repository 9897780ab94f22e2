"""The README's picture of the forced background (-b): an orange disc whose edge lies partly over
a blue plane and partly over nothing (object 0), converted with -b, enlarged around the disc's
right-hand edge over a checkerboard: all layers stacked, the disc's layer hidden, and the
background layer alone. The test run makes it; it fails where the background is not opaque.

    background_picture.py OUTPUT.png [--convert PATH]

The converter is PATH, or $TESSARY_CONVERT.
"""
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edge_picture import GAP, converted_layers, labelled, over_checkerboard, picture_arguments  # noqa: E402
from edge_scene import ORANGE, Box, Disc, EdgeCase, Surface, plane, render_case  # noqa: E402
from psd_layers import stack  # noqa: E402

WIDTH, HEIGHT = 96, 64
DISC = 5
CROP = (slice(16, 48), slice(44, 84))  # rows and columns around the disc and the plane's end


def scene():
    return EdgeCase("disc over the plane's end, partly over nothing", WIDTH, HEIGHT,
                    (plane(1, Box(0, 0, 60.4, HEIGHT), WIDTH, HEIGHT),
                     Surface(DISC, ORANGE, -20.0, 2, Disc(64.3, 31.6, 11.7))))


def shown(layers):
    """RGB over the checkerboard, and the stack's alpha."""
    return over_checkerboard(layers, CROP), stack(layers)[CROP][..., 3]


def main():
    args = picture_arguments(__doc__)
    layers = converted_layers(args.convert, render_case(scene()), ["-b"])
    names = [name for name, _ in layers]
    disc = names.index("Object%04d" % DISC)
    rgba = [layer for _, layer in layers]
    views = [("-b: all layers", rgba), ("-b: the disc's layer hidden", [l for k, l in enumerate(rgba) if k != disc]),
             ("-b: the background alone", rgba[:1])]
    panels = []
    for label, chosen in views:
        rgb, alpha = shown(chosen)
        if not np.allclose(alpha, 255):
            sys.exit("background_picture.py: %s is not opaque" % label)
        panels.append(labelled(rgb, label))
    width, height = panels[0].width, panels[0].height
    picture = Image.new("RGB", (len(panels) * width + (len(panels) - 1) * GAP, height), "white")
    for column, panel in enumerate(panels):
        picture.paste(panel, (column * (width + GAP), 0))
    picture.save(args.output)


if __name__ == "__main__":
    main()
