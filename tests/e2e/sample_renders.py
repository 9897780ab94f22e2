"""Small 3ds Max renders that show every kind of layer record: a disc and two discs over a plane
(with Z, materials and split edges), nodes named outside Windows-1252, 120 objects, and a
canvas wider than a PSD holds.

    for name, (rla_bytes, layer_names) in renders().items(): ...
"""
import edge_scene
from max_rla_writer import NO_NODE, Layout, encode, layer_order, make_scene

UNICODE_NODES = ("Box001", "Kugel Größe", "球体", "Smile \U0001F600")
MANY = tuple(range(0, 240, 2))  # 120 object IDs


def renders():
    """{name: (RLA bytes, its object layers' names in order)}: "disc", "discs", "named", "many", "wide"."""
    cases = (("disc", "disc over the plane's end, partly over nothing"),
             ("discs", "two overlapping discs over the plane"))
    edges = {name: edge_scene.render_case(edge_scene.case_named(case)) for name, case in cases}
    scenes = {name: (render.layout, render.scene) for name, render in edges.items()}
    named = Layout(letters="ZILD", name_width=2)
    scenes["named"] = (named, make_scene(named, 40, 24, (NO_NODE, 0, 1, 2, 3), names=UNICODE_NODES))
    many = Layout(letters="OL")
    scenes["many"] = (many, make_scene(many, 96, 64, MANY))
    # Wider than a PSD's 30,000 pixels: the large document format's.
    scenes["wide"] = (many, make_scene(many, 30100, 12, (0, 1, 2, 3)))
    return {name: (encode(layout, scene), [name for _, name in layer_order(layout, scene)])
            for name, (layout, scene) in scenes.items()}
