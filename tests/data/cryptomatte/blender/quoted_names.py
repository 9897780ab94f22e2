# Object and material names with double quotes and backslashes. Blender
# puts them into the manifest as they are, without JSON escaping, so the
# file captures what a reader has to cope with.
import os
import sys

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.new_scene()

red = sc.material("D:\\lib\\paint\\red gloss", (0.75, 0.05, 0.03), 0.2)
matte = sc.material('Paint "matte"', (0.1, 0.5, 0.15), 0.9)
plain = sc.material("Plain", (0.6, 0.6, 0.6), 0.5)
cafe = sc.material("Crème", (0.9, 0.85, 0.7), 0.5)

sc.add_object('Pipe 3/4" copper', [
    ("cyl", (0, 0, 0), 0.12, 2.2),
], red, location=(-0.2, 0.4, 0.3), smooth=True).rotation_euler = (0, 1.5708, 0.3)
sc.add_object('Say "hi"', [
    ("sphere", (0, 0, 0.35), 0.35),
], matte, location=(0.9, -0.5, 0), smooth=True)
sc.add_object("Box", [
    ("cube", (0, 0, 0.25), (0.5, 0.5, 0.5)),
], plain, location=(-0.9, -0.6, 0))
# Non-ASCII, to check that names are handled as UTF-8 bytes.
sc.add_object("Café", [
    ("cyl", (0, 0, 0.2), 0.2, 0.4),
], cafe, location=(0.1, -1.2, 0), smooth=True)

sc.add_sun(scene)
sc.add_camera(scene, (3.0, -3.2, 2.0), (0.0, -0.2, 0.3))

vl = sc.crypto_view_layer(scene.view_layers[0], "ViewLayer", material=True)
out = sc.render_to(scene, "quoted_names")
sc.record(scene, "quoted_names.exr", sc.layer_cryptomattes(vl, material=True))
print("wrote", out)
