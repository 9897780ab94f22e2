"""Small Cryptomatte images written with OpenImageIO: IDs hashed as Cryptomatte hashes names,
ranks as float channels, manifests as string attributes, one or several parts."""
import json

import numpy as np
import OpenImageIO as oiio
from image_headers import new_header


def murmur3(data, seed=0):
    """MurmurHash3's 32-bit x86 variant of bytes."""
    mask = 0xFFFFFFFF
    rotl = lambda x, r: ((x << r) | (x >> (32 - r))) & mask  # noqa: E731
    c1, c2, h = 0xCC9E2D51, 0x1B873593, seed
    whole = len(data) // 4 * 4
    for i in range(0, whole, 4):
        k = rotl(int.from_bytes(data[i:i + 4], "little") * c1 & mask, 15) * c2 & mask
        h = (rotl(h ^ k, 13) * 5 + 0xE6546B64) & mask
    if len(data) > whole:
        k = rotl(int.from_bytes(data[whole:], "little") * c1 & mask, 15) * c2 & mask
        h ^= k
    h ^= len(data)
    h = (h ^ (h >> 16)) * 0x85EBCA6B & mask
    h = (h ^ (h >> 13)) * 0xC2B2AE35 & mask
    return h ^ (h >> 16)


def object_id(name):
    """Cryptomatte's ID of a name: its hash, the float exponent kept off 0 and 255."""
    h = murmur3(name.encode("utf-8"))
    return h ^ (1 << 23) if (h >> 23) & 0xFF in (0, 255) else h


def id_plane(ids):
    """IDs (integers, 0 for none) as the float32 channel that holds their bits."""
    return np.asarray(ids, dtype=np.uint32).view(np.float32)


def cryptomatte_channels(name, ranks, groups=None, suffixes="RGBA"):
    """{channel: plane} for ranks [(ids, coverage)], most coverage first; missing ranks up to
    `groups` groups of two are ID 0 with coverage 0."""
    shape = np.shape(ranks[0][1])
    groups = groups or (len(ranks) + 1) // 2
    ranks = list(ranks) + [(np.zeros(shape, np.uint32), np.zeros(shape))] * (2 * groups - len(ranks))
    channels = {}
    for k, (ids, coverage) in enumerate(ranks):
        group, half = divmod(k, 2)
        prefix = "%s%02d." % (name, group)
        channels[prefix + suffixes[2 * half]] = id_plane(ids)
        channels[prefix + suffixes[2 * half + 1]] = np.asarray(coverage, np.float32)
    return channels


def cryptomatte_attributes(name, names, key="abc1234", **overrides):
    """The attributes of Cryptomatte `name` with an embedded manifest of `names`."""
    attributes = {"name": name, "hash": "MurmurHash3_32", "conversion": "uint32_to_float32",
                  "manifest": json.dumps({n: "%08x" % object_id(n) for n in names}, ensure_ascii=False)}
    attributes.update(overrides)
    return {"cryptomatte/%s/%s" % (key, field): value for field, value in attributes.items() if value is not None}


def write_exr(path, parts, display=None, origin=(0, 0), types=None):
    """An EXR of one part per entry of `parts`, each ({channel: (h, w) float plane}, {attribute:
    string}); `display` (width, height) is the display window when it differs from the data
    window, which starts at `origin` on it. `types` stores channels in another type than float:
    {channel: "half" or "uint"}."""
    formats = []
    for channels, attributes in parts:
        names = list(channels)
        height, width = np.shape(channels[names[0]])
        image_format = new_header(width, height, len(names), "float")
        image_format.channelnames = tuple(names)
        if types:
            image_format.channelformats = tuple(oiio.TypeDesc(types.get(n, "float")) for n in names)
        image_format.x, image_format.y = origin
        if display:
            image_format.full_x = image_format.full_y = 0
            image_format.full_width, image_format.full_height = display
        for key, value in attributes.items():
            image_format.attribute(key, value)
        formats.append((image_format, np.dstack([channels[n] for n in names]).astype(np.float32)))
    out = oiio.ImageOutput.create(path)
    if not out.open(path, [f for f, _ in formats]):
        raise RuntimeError(oiio.geterror())
    for index, (image_format, pixels) in enumerate(formats):
        if index and not out.open(path, image_format, "AppendSubimage"):
            raise RuntimeError(out.geterror())
        if not out.write_image(pixels):
            raise RuntimeError(out.geterror())
    out.close()


def srgb(linear):
    """The sRGB transfer function of linear values 0..1."""
    linear = np.clip(linear, 0, 1)
    return np.where(linear <= 0.0031308, 12.92 * linear, 1.055 * linear ** (1 / 2.4) - 0.055)
