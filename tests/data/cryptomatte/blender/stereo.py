# Stereo render with both views ("left", "right") in one multilayer EXR
# ("Multi-View" output), with Cryptomatte Object on.
import os
import sys

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.new_scene()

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

vl = sc.crypto_view_layer(scene.view_layers[0], "ViewLayer")
out = sc.render_to(scene, "stereo")
sc.record(scene, "stereo.exr", sc.layer_cryptomattes(vl), views=[v.name for v in scene.render.views if v.use])
print("wrote", out)
