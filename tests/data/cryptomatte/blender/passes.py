# One view layer with the passes people tend to switch on. "ViewLayer.AO"
# sorts before "ViewLayer.Combined", so Combined is not the first layer.
import os
import sys

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.reset()
sc.setup_render(scene)
sc.disable_stamp_noise(scene)

objs, mats = sc.furniture()
sc.add_sun(scene)
sc.add_camera(scene, (3.2, -3.4, 2.3), (0.0, 0.0, 0.6))

vl = scene.view_layers[0]
vl.name = "ViewLayer"
vl.use_pass_combined = True
vl.use_pass_ambient_occlusion = True
vl.use_pass_z = True
vl.use_pass_mist = True
vl.use_pass_normal = True
vl.use_pass_uv = True
vl.use_pass_vector = True
vl.cycles.denoising_store_passes = True
vl.use_pass_cryptomatte_object = True
vl.use_pass_cryptomatte_material = True
vl.use_pass_cryptomatte_asset = False
vl.pass_cryptomatte_depth = 6

out = sc.render_to(scene, "passes")

objects = sc.layer_objects(vl)
materials = sc.layer_materials(vl)
sc.update_expected("passes.exr", {
    "view_layers": [vl.name],
    "combined": {vl.name: vl.name + ".Combined"},
    "cryptomattes": {
        vl.name + ".CryptoObject": {
            "kind": "object", "levels": vl.pass_cryptomatte_depth,
            "names": objects, "hashes": sc.with_hashes(objects)},
        vl.name + ".CryptoMaterial": {
            "kind": "material", "levels": vl.pass_cryptomatte_depth,
            "names": materials, "hashes": sc.with_hashes(materials)},
    },
    "resolution": [scene.render.resolution_x, scene.render.resolution_y],
    "pixel_type": "float",
})
print("wrote", out)
