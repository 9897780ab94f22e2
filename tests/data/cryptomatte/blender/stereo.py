# Stereo render with both views ("left", "right") in one multilayer EXR
# ("Multi-View" output), with Cryptomatte Object on.
import os
import sys

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.reset()
sc.setup_render(scene)
sc.disable_stamp_noise(scene)

sc.furniture()
sc.add_sun(scene)
cam = sc.add_camera(scene, (3.2, -3.4, 2.3), (0.0, 0.0, 0.6))
# A wide eye separation so the two views differ visibly at this size.
cam.data.stereo.convergence_mode = "OFFAXIS"
cam.data.stereo.interocular_distance = 0.3
cam.data.stereo.convergence_distance = 4.5

scene.render.use_multiview = True
scene.render.views_format = "STEREO_3D"
for view in scene.render.views:
    view.use = view.name in ("left", "right")
scene.render.image_settings.views_format = "MULTIVIEW"

vl = scene.view_layers[0]
vl.name = "ViewLayer"
vl.use_pass_combined = True
vl.use_pass_z = False
vl.use_pass_cryptomatte_object = True
vl.use_pass_cryptomatte_material = False
vl.use_pass_cryptomatte_asset = False

out = sc.render_to(scene, "stereo")

objects = sc.layer_objects(vl)
sc.update_expected("stereo.exr", {
    "view_layers": [vl.name],
    "views": [v.name for v in scene.render.views if v.use],
    "combined": {vl.name: vl.name + ".Combined"},
    "cryptomattes": {
        vl.name + ".CryptoObject": {
            "kind": "object", "levels": vl.pass_cryptomatte_depth,
            "names": objects, "hashes": sc.with_hashes(objects)},
    },
    "resolution": [scene.render.resolution_x, scene.render.resolution_y],
    "pixel_type": "float",
})
print("wrote", out)
