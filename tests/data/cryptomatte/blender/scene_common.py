# Shared helpers for the Blender scene scripts in this folder.
#
# Every scene is built from nothing so the renders do not depend on the
# user's startup file, and every script writes its EXR next to itself.

import json
import math
import os
import struct

import bmesh
import bpy
from mathutils import Matrix, Vector

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED_JSON = os.path.join(HERE, "expected.json")


def murmur3_32(data, seed=0):
    """MurmurHash3_x86_32, the hash Cryptomatte uses for names."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    c1, c2 = 0xCC9E2D51, 0x1B873593
    h = seed & 0xFFFFFFFF
    n = len(data) // 4
    for i in range(n):
        k = struct.unpack_from("<I", data, i * 4)[0]
        k = (k * c1) & 0xFFFFFFFF
        k = ((k << 15) | (k >> 17)) & 0xFFFFFFFF
        k = (k * c2) & 0xFFFFFFFF
        h ^= k
        h = ((h << 13) | (h >> 19)) & 0xFFFFFFFF
        h = (h * 5 + 0xE6546B64) & 0xFFFFFFFF
    tail = data[n * 4:]
    k = 0
    if len(tail) >= 3:
        k ^= tail[2] << 16
    if len(tail) >= 2:
        k ^= tail[1] << 8
    if len(tail) >= 1:
        k ^= tail[0]
        k = (k * c1) & 0xFFFFFFFF
        k = ((k << 15) | (k >> 17)) & 0xFFFFFFFF
        k = (k * c2) & 0xFFFFFFFF
        h ^= k
    h ^= len(data)
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    h ^= h >> 16
    return h


def hash_exponent(h):
    return (h >> 23) & 0xFF


def hash_to_float_bits(h):
    """What ends up in the ID channel: exponent clamped to 1..254 so the
    value is never denormal, inf or NaN."""
    exponent = min(max(hash_exponent(h), 1), 254)
    return (h & 0x807FFFFF) | (exponent << 23)


def float_to_half_bits(value):
    """Half bits of a float32 value as Blender's EXR writer stores them:
    round to nearest, overflow clamped to the largest finite half."""
    try:
        return struct.unpack("<H", struct.pack("<e", value))[0]
    except OverflowError:
        return 0xFBFF if value < 0 else 0x7BFF


def hash_info(name, half=False):
    h = murmur3_32(name)
    bits = hash_to_float_bits(h)
    value = struct.unpack("<f", struct.pack("<I", bits))[0]
    info = {"hash": "%08x" % h, "float_bits": "%08x" % bits, "float": value}
    if half:
        info["half_bits"] = "%04x" % float_to_half_bits(value)
    return info


def reset():
    """Drop everything the factory startup file brings along."""
    for coll in (bpy.data.objects, bpy.data.meshes, bpy.data.materials,
                 bpy.data.lights, bpy.data.cameras, bpy.data.collections):
        for block in list(coll):
            coll.remove(block)
    scene = bpy.context.scene
    world = bpy.data.worlds[0] if bpy.data.worlds else bpy.data.worlds.new("World")
    world.name = "World"
    world.use_nodes = True
    bg = world.node_tree.nodes.get("Background")
    bg.inputs["Color"].default_value = (0.25, 0.27, 0.3, 1.0)
    bg.inputs["Strength"].default_value = 1.0
    scene.world = world
    return scene


def setup_render(scene, width=160, height=120, samples=6, depth="32"):
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = samples
    scene.cycles.use_adaptive_sampling = False
    scene.cycles.use_denoising = False
    scene.cycles.seed = 1
    scene.cycles.max_bounces = 4
    scene.render.resolution_x = width
    scene.render.resolution_y = height
    scene.render.resolution_percentage = 100
    scene.render.film_transparent = True
    # Vector pass is only available without motion blur.
    scene.render.use_motion_blur = False
    scene.render.threads_mode = "AUTO"
    im = scene.render.image_settings
    im.file_format = "OPEN_EXR_MULTILAYER"
    im.color_depth = depth
    im.exr_codec = "ZIP"
    scene.frame_set(1)


def material(name, color, roughness=0.5, metallic=0.0):
    mat = bpy.data.materials.new(name)
    assert mat.name == name, (mat.name, name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = (color[0], color[1], color[2], 1.0)
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Metallic"].default_value = metallic
    mat.diffuse_color = (color[0], color[1], color[2], 1.0)
    return mat


def _new_bm():
    bm = bmesh.new()
    bm.loops.layers.uv.new("UVMap")
    return bm


def _cube(bm, center, size):
    m = Matrix.Translation(Vector(center)) @ Matrix.Diagonal(
        (size[0], size[1], size[2], 1.0))
    bmesh.ops.create_cube(bm, size=1.0, matrix=m, calc_uvs=True)


def _cylinder(bm, center, radius, height, segments=16, top_radius=None):
    m = Matrix.Translation(Vector(center))
    bmesh.ops.create_cone(bm, cap_ends=True, segments=segments,
                          radius1=radius,
                          radius2=radius if top_radius is None else top_radius,
                          depth=height, matrix=m, calc_uvs=True)


def _sphere(bm, center, radius):
    m = Matrix.Translation(Vector(center))
    bmesh.ops.create_uvsphere(bm, u_segments=16, v_segments=8, radius=radius,
                              matrix=m, calc_uvs=True)


def add_object(name, parts, mat, collection=None, location=(0, 0, 0), smooth=False):
    """parts: list of ("cube", center, size) / ("cyl", center, r, h[, top_r])
    / ("sphere", center, r) built into one mesh."""
    bm = _new_bm()
    for part in parts:
        kind = part[0]
        if kind == "cube":
            _cube(bm, part[1], part[2])
        elif kind == "cyl":
            _cylinder(bm, part[1], part[2], part[3],
                      top_radius=part[4] if len(part) > 4 else None)
        elif kind == "sphere":
            _sphere(bm, part[1], part[2])
        else:
            raise ValueError(kind)
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    if smooth:
        for poly in mesh.polygons:
            poly.use_smooth = True
    if mat is not None:
        mesh.materials.append(mat)
    obj = bpy.data.objects.new(name, mesh)
    obj.location = location
    (collection or bpy.context.scene.collection).objects.link(obj)
    # Blender silently renames on clashes or overly long names; the tests
    # rely on the exact names, so fail loudly instead.
    assert obj.name == name, (obj.name, name)
    return obj


def add_camera(scene, location, target, lens=35.0, name="Camera"):
    cam = bpy.data.cameras.new(name)
    cam.lens = lens
    obj = bpy.data.objects.new(name, cam)
    scene.collection.objects.link(obj)
    obj.location = location
    direction = Vector(target) - Vector(location)
    obj.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()
    scene.camera = obj
    return obj


def add_sun(scene, name="Sun", rotation=(math.radians(45), 0, math.radians(30)),
            strength=3.0):
    light = bpy.data.lights.new(name, "SUN")
    light.energy = strength
    light.angle = math.radians(5)
    obj = bpy.data.objects.new(name, light)
    obj.rotation_euler = rotation
    scene.collection.objects.link(obj)
    return obj


def furniture(collection=None, mats=None):
    """The small room used by several scenes: Floor, Chair, Table, Lamp, Vase."""
    if mats is None:
        mats = {
            "Floor": material("Wood Floor", (0.35, 0.22, 0.12), 0.6),
            "Chair": material("Red Plastic", (0.7, 0.05, 0.04), 0.35),
            "Table": material("Oak", (0.55, 0.38, 0.2), 0.5),
            "Lamp": material("Brushed Metal", (0.8, 0.8, 0.82), 0.3, 1.0),
            "Vase": material("Blue Glaze", (0.08, 0.2, 0.7), 0.15),
        }
    objs = {}
    objs["Floor"] = add_object("Floor", [("cube", (0, 0, -0.05), (3.6, 3.0, 0.1))],
                               mats["Floor"], collection)
    leg = 0.06
    objs["Table"] = add_object("Table", [
        ("cube", (0, 0, 0.75), (1.4, 0.9, 0.06)),
        ("cube", (0.62, 0.38, 0.36), (leg, leg, 0.72)),
        ("cube", (-0.62, 0.38, 0.36), (leg, leg, 0.72)),
        ("cube", (0.62, -0.38, 0.36), (leg, leg, 0.72)),
        ("cube", (-0.62, -0.38, 0.36), (leg, leg, 0.72)),
    ], mats["Table"], collection, location=(0.2, 0.3, 0))
    objs["Chair"] = add_object("Chair", [
        ("cube", (0, 0, 0.45), (0.5, 0.5, 0.05)),
        ("cube", (0, 0.23, 0.75), (0.5, 0.04, 0.6)),
        ("cube", (0.22, 0.22, 0.22), (0.05, 0.05, 0.45)),
        ("cube", (-0.22, 0.22, 0.22), (0.05, 0.05, 0.45)),
        ("cube", (0.22, -0.22, 0.22), (0.05, 0.05, 0.45)),
        ("cube", (-0.22, -0.22, 0.22), (0.05, 0.05, 0.45)),
    ], mats["Chair"], collection, location=(-0.9, -0.6, 0))
    objs["Chair"].rotation_euler = (0, 0, math.radians(200))
    objs["Lamp"] = add_object("Lamp", [
        ("cyl", (0, 0, 0.02), 0.18, 0.04),
        ("cyl", (0, 0, 0.7), 0.015, 1.4),
        ("cyl", (0, 0, 1.45), 0.28, 0.3, 0.12),
    ], mats["Lamp"], collection, location=(1.3, -0.5, 0), smooth=True)
    objs["Vase"] = add_object("Vase", [
        ("cyl", (0, 0, 0.12), 0.09, 0.24, 0.05),
        ("sphere", (0, 0, 0.08), 0.1),
    ], mats["Vase"], collection, location=(0.35, 0.1, 0.78), smooth=True)
    return objs, mats


def new_scene():
    """An empty scene set up for the renders here."""
    scene = reset()
    setup_render(scene)
    disable_stamp_noise(scene)
    return scene


def crypto_view_layer(view_layer, name=None, material=False):
    """A view layer with Combined and Cryptomatte Object (and Material), no Z."""
    if name:
        view_layer.name = name
    view_layer.use_pass_combined = True
    view_layer.use_pass_z = False
    view_layer.use_pass_cryptomatte_object = True
    view_layer.use_pass_cryptomatte_material = material
    view_layer.use_pass_cryptomatte_asset = False
    return view_layer


def cryptomatte_entry(view_layer, kind, names, half=False, **more):
    """What expected.json says of one Cryptomatte: its names and their hashes."""
    return {"kind": kind, "levels": view_layer.pass_cryptomatte_depth, "names": names,
            "hashes": with_hashes(names, half), **more}


def layer_cryptomattes(view_layer, material=False):
    """The entries of a view layer's object (and material) Cryptomattes, by layer name."""
    entries = {view_layer.name + ".CryptoObject": cryptomatte_entry(view_layer, "object", layer_objects(view_layer))}
    if material:
        entries[view_layer.name + ".CryptoMaterial"] = cryptomatte_entry(
            view_layer, "material", layer_materials(view_layer))
    return entries


def record(scene, key, cryptomattes, combined=None, pixel_type="float", **more):
    """Writes a render's entry into expected.json: its view layers, each one's Combined layer
    (or `combined`), its Cryptomattes, size and pixel type."""
    layers = [vl.name for vl in scene.view_layers if vl.use]
    update_expected(key, {
        "view_layers": layers,
        "combined": combined or {name: name + ".Combined" for name in layers},
        "cryptomattes": cryptomattes,
        "resolution": [scene.render.resolution_x, scene.render.resolution_y],
        "pixel_type": pixel_type,
        **more,
    })


def disable_stamp_noise(scene):
    """Keep Blender's default metadata, but drop the file path of the
    (unsaved) blend file, which is empty and only adds noise."""
    scene.render.use_stamp_filename = False


def render_to(scene, name):
    """Render and let Blender write <name>.exr next to the scripts."""
    final = os.path.join(HERE, name + ".exr")
    scene.render.filepath = final
    scene.render.use_file_extension = True
    if os.path.exists(final):
        os.remove(final)
    bpy.ops.render.render(write_still=True)
    assert os.path.exists(final), final
    return final


def layer_objects(view_layer, directly_visible=True):
    """Mesh objects a view layer renders, judged from Blender's own flags."""
    names = []
    for obj in view_layer.objects:
        if obj.type != "MESH":
            continue
        if directly_visible and not _directly_visible(view_layer, obj):
            continue
        names.append(obj.name)
    return sorted(names)


def _layer_collection_path(layer_coll, obj):
    """Chain of layer collections from the view layer's root down to the
    one that holds obj, or None."""
    if obj.name in layer_coll.collection.objects:
        return [layer_coll]
    for child in layer_coll.children:
        found = _layer_collection_path(child, obj)
        if found is not None:
            return [layer_coll] + found
    return None


def _directly_visible(view_layer, obj):
    if not obj.visible_camera or obj.hide_render:
        return False
    path = _layer_collection_path(view_layer.layer_collection, obj) or []
    return not any(lc.exclude or lc.indirect_only or lc.holdout for lc in path)


def layer_materials(view_layer, directly_visible=True):
    names = set()
    for name in layer_objects(view_layer, directly_visible):
        obj = bpy.data.objects[name]
        for slot in obj.material_slots:
            if slot.material is not None:
                names.add(slot.material.name)
    return sorted(names)


def update_expected(key, entry):
    """Merge one file's entry into expected.json (one script per entry)."""
    data = {}
    if os.path.exists(EXPECTED_JSON):
        with open(EXPECTED_JSON, "r", encoding="utf-8") as f:
            data = json.load(f)
    data[key] = entry
    with open(EXPECTED_JSON, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=2, sort_keys=True, ensure_ascii=False)
        f.write("\n")


def with_hashes(names, half=False):
    return {n: hash_info(n, half) for n in names}
