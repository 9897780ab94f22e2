# One view layer with the passes people tend to switch on. "ViewLayer.AO"
# sorts before "ViewLayer.Combined", so Combined is not the first layer.
import os
import sys

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402

scene = sc.new_scene()

objs, mats = sc.furniture()
sc.add_sun(scene)
sc.add_camera(scene, (3.2, -3.4, 2.3), (0.0, 0.0, 0.6))

vl = sc.crypto_view_layer(scene.view_layers[0], "ViewLayer", material=True)
vl.use_pass_ambient_occlusion = True
vl.use_pass_z = True
vl.use_pass_mist = True
vl.use_pass_normal = True
vl.use_pass_uv = True
vl.use_pass_vector = True
vl.cycles.denoising_store_passes = True
vl.pass_cryptomatte_depth = 6

out = sc.render_to(scene, "passes")
sc.record(scene, "passes.exr", sc.layer_cryptomattes(vl, material=True))
print("wrote", out)
