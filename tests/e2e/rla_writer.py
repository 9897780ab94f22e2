"""A small RLA writer of the tests' own, independent of the C++ code under test.

An image is a numpy array of shape (height, width, 6), uint8, top row first, channels
red, green, blue, matte, extra, object ID.
"""
import struct

import numpy as np


def _runs(values):
    """(start, length) of each run of equal values."""
    edges = np.flatnonzero(np.diff(values)) + 1
    starts = np.concatenate(([0], edges))
    ends = np.concatenate((edges, [len(values)]))
    return zip(starts.tolist(), (ends - starts).tolist())


def _encode_channel(values, literals):
    out = bytearray()
    if literals:
        for start in range(0, len(values), 128):
            chunk = values[start:start + 128]
            out.append(256 - len(chunk))
            out += bytes(chunk)
    else:
        for start, length in _runs(values):
            while length > 0:
                take = min(length, 128)
                out += bytes((take - 1, int(values[start])))
                start += take
                length -= take
    return struct.pack(">H", len(out)) + out


def encode_rla(image, literals=False):
    height, width, _ = image.shape
    header = bytearray(740)
    struct.pack_into(">hhhh", header, 0, 0, width - 1, 0, height - 1)
    struct.pack_into(">hhhh", header, 8, 0, width - 1, 0, height - 1)
    struct.pack_into(">hhhh", header, 20, 3, 1, 2, -2)
    header[416] = ord("O")
    rows = bytearray()
    offsets = []
    table_end = 740 + 4 * height
    for stored in range(height):
        offsets.append(table_end + len(rows))
        row = image[height - 1 - stored]
        for channel in range(6):
            rows += _encode_channel(row[:, channel], literals)
    return bytes(header) + struct.pack(">%dI" % height, *offsets) + bytes(rows)


def disc_scene(width, height, objects, seed=1):
    """A backdrop (object 0) and overlapping soft-edged discs with IDs 1..objects."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    image = np.zeros((height, width, 6), np.uint8)
    image[..., 0] = (x * 255 // max(width - 1, 1)).astype(np.uint8)
    image[..., 1] = (y * 255 // max(height - 1, 1)).astype(np.uint8)
    image[..., 2] = 77
    image[..., 3] = 255
    image[..., 4] = rng.integers(0, 256, (height, width), dtype=np.uint8)
    for object_id in range(1, objects + 1):
        cx, cy = rng.uniform(0, width), rng.uniform(0, height)
        radius = rng.uniform(3, max(4, min(width, height) / 6))
        coverage = np.clip(radius - np.hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5, 0, 1)
        inside = coverage > 0
        image[inside, 0] = object_id * 5 % 256
        image[inside, 1] = 255 - object_id
        image[inside, 2] = object_id * 37 % 256
        image[inside, 3] = np.round(coverage[inside] * 255).astype(np.uint8)
        image[inside, 5] = object_id
    return image
