# Cryptomatte stored as half float: the compositor's File Output node in
# multilayer EXR mode at "Float (Half)", fed with the render's Image and
# the render layer's CryptoObject00..02 outputs. Unlike the normal render
# output (which keeps Crypto passes at full float even at half depth),
# this writes the ID channels as half, and still adds the cryptomatte
# metadata, named after the slot ("CryptoObject", no view layer prefix).
import os
import sys

import bpy

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.new_scene()

sc.furniture()


def half_safe_names(prefix, count):
    """Names whose ID value survives the trip to half float: exponent
    within half's normal range and no two alike after rounding. Most
    hashes do not (Floor clamps to 65504, Table and Vase both become 0)."""
    found, seen = [], set()
    i = 0
    while len(found) < count:
        name = "%s.%03d" % (prefix, i)
        h = sc.murmur3_32(name)
        half = sc.float_to_half_bits(sc.hash_info(name)["float"])
        if 113 <= sc.hash_exponent(h) <= 141 and half not in seen:
            found.append(name)
            seen.add(half)
        i += 1
    return found


cover = sc.material("Book Cover", (0.1, 0.35, 0.3), 0.6)
for i, name in enumerate(half_safe_names("Book", 2)):
    book = sc.add_object(name, [("cube", (0, 0, 0.025), (0.28, 0.2, 0.05))],
                         cover, location=(-0.15 + 0.05 * i, 0.45, 0.78 + 0.05 * i))
    book.rotation_euler = (0, 0, 0.3 * i)
sc.add_sun(scene)
sc.add_camera(scene, (3.2, -3.4, 2.3), (0.0, 0.0, 0.6))

vl = sc.crypto_view_layer(scene.view_layers[0], "ViewLayer")

scene.use_nodes = True
scene.render.use_compositing = True
tree = scene.node_tree
for node in list(tree.nodes):
    tree.nodes.remove(node)
rl = tree.nodes.new("CompositorNodeRLayers")
rl.layer = vl.name
comp = tree.nodes.new("CompositorNodeComposite")
tree.links.new(rl.outputs["Image"], comp.inputs["Image"])

fo = tree.nodes.new("CompositorNodeOutputFile")
fo.format.file_format = "OPEN_EXR_MULTILAYER"
fo.format.color_depth = "16"
fo.format.exr_codec = "ZIP"
# The node appends the frame number; the file is moved into place below.
stem = os.path.join(sc.HERE, "_half_ids_")
fo.base_path = stem
crypto_slots = ["CryptoObject%02d" % i for i in range(3)]
for name in crypto_slots:
    fo.layer_slots.new(name)
tree.links.new(rl.outputs["Image"], fo.inputs["Image"])
for name in crypto_slots:
    tree.links.new(rl.outputs[name], fo.inputs[name])

final = os.path.join(sc.HERE, "half_ids.exr")
written = stem + "%04d.exr" % scene.frame_current
for path in (final, written):
    if os.path.exists(path):
        os.remove(path)
# Only the File Output node's file is wanted, not the render output.
bpy.ops.render.render(write_still=False)
assert os.path.exists(written), written
os.replace(written, final)

objects = sc.layer_objects(vl)
by_half = {}
for name in objects:
    by_half.setdefault(sc.hash_info(name, half=True)["half_bits"], []).append(name)
collisions = sorted(sorted(v) for v in by_half.values() if len(v) > 1)
sc.record(scene, "half_ids.exr", {
    # Named after the File Output node's slot, without the view layer.
    "CryptoObject": sc.cryptomatte_entry(vl, "object", objects, half=True,
                                         # Names that end up with the same half ID value.
                                         same_half_id=collisions)},
    # Layer names are the File Output node's slot names.
    combined={vl.name: "Image"}, pixel_type="half", file_output_slots=[s.name for s in fo.layer_slots])
print("wrote", final)
