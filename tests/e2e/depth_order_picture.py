"""The README's picture of the layer order at a split edge: an orange disc over a blue plane, the
disc with the lower ID, converted in ID order and with --order=depth, enlarged around the disc's
right-hand edge over a checkerboard: all layers, the disc hidden, the plane hidden. By ID the
plane's layer lies above the disc's and carries the edge, so hiding the disc leaves a crack and
the disc alone is opaque at its edge; by depth neither. The test run makes it.

    depth_order_picture.py OUTPUT.png [--convert PATH]

The converter is PATH, or $TESSARY_CONVERT.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edge_picture import GAP, labelled, over_checkerboard as shown  # noqa: E402
from edge_scene import large_disc_over_plane, render_case  # noqa: E402
from psd_layers import canvas_layers  # noqa: E402

DISC, PLANE = 1, 2
ORDERS = [("by ID", []), ("--order=depth", ["--order=depth"])]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--convert", default=os.environ.get("TESSARY_CONVERT"))
    args = parser.parse_args()
    if not args.convert:
        parser.error("name the converter with --convert or $TESSARY_CONVERT")
    render = render_case(large_disc_over_plane(DISC, PLANE))
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        rla = os.path.join(folder, "disc.rla")
        with open(rla, "wb") as out:
            out.write(render.data)
        for label, options in ORDERS:
            psd = os.path.join(folder, "disc.psd")
            if subprocess.run([args.convert, "-q", *options, rla, "-o", psd]).returncode != 0:
                sys.exit("depth_order_picture.py: %s %s failed (its message is above)" % (args.convert, " ".join(options)))
            layers = canvas_layers(psd)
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
