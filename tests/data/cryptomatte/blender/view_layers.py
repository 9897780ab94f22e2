# Two view layers in one file, each rendering its own collection:
# "Characters" sees the set only indirectly (shadows and bounce light),
# "Set" leaves the characters out entirely.
import os
import sys

import bpy

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.reset()
sc.setup_render(scene)
sc.disable_stamp_noise(scene)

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
    vl.use_pass_combined = True
    vl.use_pass_z = False
    vl.use_pass_cryptomatte_object = True
    vl.use_pass_cryptomatte_material = False
    vl.use_pass_cryptomatte_asset = False
    vl.use = True

chars.layer_collection.children["Set"].indirect_only = True
set_layer.layer_collection.children["Characters"].exclude = True

out = sc.render_to(scene, "view_layers")

entry = {
    "view_layers": [vl.name for vl in scene.view_layers],
    "combined": {vl.name: vl.name + ".Combined" for vl in scene.view_layers},
    "cryptomattes": {},
    "resolution": [scene.render.resolution_x, scene.render.resolution_y],
    "pixel_type": "float",
}
for vl in scene.view_layers:
    names = sc.layer_objects(vl)
    present = sc.layer_objects(vl, directly_visible=False)
    entry["cryptomattes"][vl.name + ".CryptoObject"] = {
        "kind": "object", "levels": vl.pass_cryptomatte_depth,
        "names": names, "hashes": sc.with_hashes(names),
        # Indirect-only objects are part of the layer's scene but never
        # hit by camera rays, so they cannot show up in the ID channels.
        "indirect_only": sorted(set(present) - set(names)),
    }
sc.update_expected("view_layers.exr", entry)
print("wrote", out)
