#!/usr/bin/python3
"""Writes one small seed per RLA/RPF channel layout into a folder, so that the fuzzer starts from
every layout the header-driven reader knows rather than finding them byte by byte:

    fuzz/make_layout_seeds.py FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from max_rla_writer import NO_NODE, Layout, encode, make_scene  # noqa: E402

IDS = (0, 9, 265)
NODES = (NO_NODE, 0, 1)
NAMES = ("Box001", "Sphere001")
STUDIO = dict(max_style=False, aux_count=1)

# (file name, layout, object IDs, node names)
SEEDS = [
    ("max-o-l.rla", Layout(letters="OL"), IDS, ()),
    ("max-3dstudiomax-o-l.rla", Layout(prefix="3DStudioMAX", letters="OL"), (0, 9, 200), ()),
    ("max-z-e-o-l.rla", Layout(letters="ZEOL"), IDS, ()),
    ("max-16-bit.rla", Layout(letters="ZEOL", colour="u16"), IDS, ()),
    ("max-float.rla", Layout(letters="ZEOL", colour="f32"), IDS, ()),
    ("max-no-matte.rla", Layout(letters="OL", matte=None), IDS, ()),
    ("max-material-id.rla", Layout(letters="EL"), (0, 3, 15), ()),
    ("max-every-channel.rla", Layout(letters="ZEOUNRCBLA"), IDS, ()),
    ("max-fragments.rla", Layout(letters="ZOL", fragments=(0, 2, 1)), IDS, ()),
    ("max-render-info.rla", Layout(letters="ZOLP"), IDS, ()),
    ("max-render-info-old.rla", Layout(letters="ZOLP", render_info="old"), IDS, ()),
    ("max-region.rla", Layout(letters="ZOL", canvas=(16, 12), origin=(3, 4)), IDS, ()),
    ("max-top-row-first.rla", Layout(letters="ZOL", top_row_first=True), IDS, ()),
    ("max-no-id.rla", Layout(letters="ZL"), (0,), ()),
    ("rpf-node-names.rpf", Layout(letters="ZILPD"), NODES, NAMES),
    ("rpf-node-names-wide.rpf", Layout(letters="ZILD", name_width=2), NODES, ("Box001", "Kugel Größe")),
    ("rpf-every-channel.rpf", Layout(letters="ZUNRCBIGTVWMLPD", fragments=(1, 0)), NODES, NAMES),
    ("studio-8-bit.rla", Layout(**STUDIO), IDS, ()),
    ("studio-10-bit.rla", Layout(colour="u10", **STUDIO), IDS, ()),
    ("studio-16-bit.rla", Layout(colour="u16", **STUDIO), IDS, ()),
    ("studio-32-bit.rla", Layout(colour="u32", **STUDIO), IDS, ()),
    ("studio-float.rla", Layout(colour="f32", **STUDIO), IDS, ()),
    ("studio-8-bit-aux.rla", Layout(max_style=False, aux_count=1, aux="u8"), (0, 9, 200), ()),
    ("studio-revision-0.rla", Layout(revision=0, packets="oiio", **STUDIO), IDS, ()),
    ("studio-implied-types.rla", Layout(colour="u16", header={"colour_type": 0, "matte_type": 0, "aux_type": 0},
                                        **STUDIO), IDS, ()),
    ("studio-three-aux.rla", Layout(max_style=False, aux_count=3), IDS, ()),
    ("studio-depth-aux.rla", Layout(max_style=False, aux_count=1, aux="f32", aux_description="depth"), (0,), ()),
    ("studio-region.rla", Layout(canvas=(16, 12), origin=(5, 2), **STUDIO), IDS, ()),
    ("studio-no-aux.rla", Layout(max_style=False, matte=None), (0,), ()),
]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: %s FOLDER\n" % argv[0])
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for number, (name, layout, ids, names) in enumerate(SEEDS):
        scene = make_scene(layout, 9, 6, ids, seed=number, names=names)
        with open(os.path.join(folder, "layout-" + name), "wb") as out:
            out.write(encode(layout, scene))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
