# Objects whose name hash has float exponent bits 0 or 255. The ID channels
# cannot hold such values (denormal / inf / NaN), so Blender stores them with
# the exponent clamped to 1 or 254 while the manifest keeps the raw hash.
import os
import sys

sys.dont_write_bytecode = True  # keep the data folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene_common as sc  # noqa: E402


def find_names():
    """First "Rock.NNN" for each combination of exponent (0, 255) and sign."""
    wanted = {(0, 0): None, (0, 1): None, (255, 0): None, (255, 1): None}
    i = 0
    while any(v is None for v in wanted.values()):
        name = "Rock.%03d" % i
        h = sc.murmur3_32(name)
        key = (sc.hash_exponent(h), h >> 31)
        if key in wanted and wanted[key] is None:
            wanted[key] = name
        i += 1
        assert len(name.encode("utf-8")) <= 63
    return [wanted[k] for k in sorted(wanted)]


special = find_names()
ordinary = ["Pebble", "Boulder"]
for name in ordinary:
    assert sc.hash_exponent(sc.murmur3_32(name)) not in (0, 255), name

scene = sc.new_scene()

stone = sc.material("Stone", (0.4, 0.38, 0.35), 0.8)
names = special + ordinary
for i, name in enumerate(names):
    x = (i % 3 - 1) * 1.1
    y = (i // 3) * 1.1 - 0.55
    radius = 0.3 if name in ordinary else 0.36
    sc.add_object(name, [("sphere", (0, 0, radius), radius)], stone,
                  location=(x, y, 0), smooth=True)

sc.add_sun(scene)
sc.add_camera(scene, (0.0, -2.4, 4.6), (0.0, 0.0, 0.3))

vl = sc.crypto_view_layer(scene.view_layers[0], "ViewLayer")
out = sc.render_to(scene, "raw_hashes")
objects = sc.layer_objects(vl)
exponent = {n: sc.hash_exponent(sc.murmur3_32(n)) for n in special}
sc.record(scene, "raw_hashes.exr", {vl.name + ".CryptoObject": sc.cryptomatte_entry(
    vl, "object", objects,
    # Names whose hash differs from the bits stored in the pixels.
    exponent_0=sorted(n for n in special if exponent[n] == 0),
    exponent_255=sorted(n for n in special if exponent[n] == 255))})
print("wrote", out)
