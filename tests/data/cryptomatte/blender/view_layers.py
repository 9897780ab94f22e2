# Two view layers in one file, each rendering its own collection:
# "Characters" sees the set only indirectly (shadows and bounce light),
# "Set" leaves the characters out entirely.
import os
import sys

import bpy

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.new_scene()

set_coll = bpy.data.collections.new("Set")
chars_coll = bpy.data.collections.new("Characters")
scene.collection.children.link(set_coll)
scene.collection.children.link(chars_coll)

sc.furniture(set_coll)
skin = sc.material("Skin", (0.8, 0.55, 0.4), 0.5)
fur = sc.material("Fur", (0.45, 0.3, 0.15), 0.8)
sc.add_object("Hero", [
    ("cyl", (0, 0, 0.45), 0.16, 0.9),
    ("sphere", (0, 0, 1.05), 0.15),
], skin, chars_coll, location=(-0.3, -0.9, 0), smooth=True)
sc.add_object("Sidekick", [
    ("cyl", (0, 0, 0.3), 0.12, 0.6),
    ("sphere", (0, 0, 0.72), 0.12),
], skin, chars_coll, location=(0.6, -1.0, 0), smooth=True)
sc.add_object("Dog", [
    ("cube", (0, 0, 0.25), (0.45, 0.18, 0.18)),
    ("sphere", (0.25, 0, 0.4), 0.1),
], fur, chars_coll, location=(1.0, -0.4, 0), smooth=True)

sc.add_sun(scene)
sc.add_camera(scene, (3.2, -3.4, 2.3), (0.0, 0.0, 0.6))

chars = scene.view_layers[0]
chars.name = "Characters"
set_layer = scene.view_layers.new("Set")

for vl in (chars, set_layer):
    sc.crypto_view_layer(vl)
    vl.use = True

chars.layer_collection.children["Set"].indirect_only = True
set_layer.layer_collection.children["Characters"].exclude = True

out = sc.render_to(scene, "view_layers")

cryptomattes = {}
for vl in scene.view_layers:
    names = sc.layer_objects(vl)
    present = sc.layer_objects(vl, directly_visible=False)
    # Indirect-only objects are part of the layer's scene but never hit by camera rays, so they
    # cannot show up in the ID channels.
    cryptomattes[vl.name + ".CryptoObject"] = sc.cryptomatte_entry(
        vl, "object", names, indirect_only=sorted(set(present) - set(names)))
sc.record(scene, "view_layers.exr", cryptomattes)
print("wrote", out)
