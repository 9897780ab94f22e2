"""The README's picture of the layer order at a split edge: an orange disc over a blue plane, the
disc with the lower ID, converted in ID order and with --order=depth, enlarged around the disc's
right-hand edge over a checkerboard: all layers, the disc hidden, the plane hidden. By ID the
plane's layer lies above the disc's and carries the edge, so hiding the disc leaves a crack and
the disc alone is opaque at its edge; by depth neither. The test run makes it.

    depth_order_picture.py OUTPUT.png [--convert PATH]

The converter is PATH, or $TESSARY_CONVERT.
"""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edge_picture import GAP, converted_layers, labelled, over_checkerboard as shown, picture_arguments  # noqa: E402
from edge_scene import large_disc_over_plane, render_case  # noqa: E402

DISC, PLANE = 1, 2
ORDERS = [("by ID", []), ("--order=depth", ["--order=depth"])]


def main():
    args = picture_arguments(__doc__)
    render = render_case(large_disc_over_plane(DISC, PLANE))
    rows = []
    for label, options in ORDERS:
        layers = converted_layers(args.convert, render, options)
        names = [name for name, _ in layers]
        disc, plane = names.index("Background"), names.index("Object%04d" % PLANE)
        rgba = [layer for _, layer in layers]
        rows.append([labelled(shown(rgba), label + ": all layers"),
                     labelled(shown([l for k, l in enumerate(rgba) if k != disc]), label + ": disc hidden"),
                     labelled(shown([l for k, l in enumerate(rgba) if k != plane]), label + ": plane hidden")])
    width, height = rows[0][0].width, rows[0][0].height
    picture = Image.new("RGB", (3 * width + 2 * GAP, len(rows) * height + (len(rows) - 1) * GAP), "white")
    for r, row in enumerate(rows):
        for c, panel in enumerate(row):
            picture.paste(panel, (c * (width + GAP), r * (height + GAP)))
    picture.save(args.output)


if __name__ == "__main__":
    main()
