"""An RLA/RPF encoder of the tests' own for the header-driven layouts (3ds Max's extra channels,
and the studio layout that OpenImageIO writes), and the PSD layers tessary should make of them.
Independent of the C++ code under test.

    layout = Layout(letters="ZEOL", colour="u16")
    scene = make_scene(layout, 40, 30, object_ids=[0, 9, 265])
    data = encode(layout, scene)                 # the file's bytes
    layers = expected_layers(layout, scene)      # [(name, RGBA uint8 array)], canvas sized

Arrays are top row first. Colour depths: "u8", "u10" (0..1023 in uint16), "u16", "u32", "f32".
A scene always holds three colour channels; a layout of fewer `colours` stores the first ones.
`build` returns an `RlaFile` whose parts (header, blocks, rows and their records) a test can
damage before `tobytes()`.
"""
import dataclasses
import struct
from typing import Optional

import numpy as np

# (field, offset, struct format or text size), every number big-endian.
HEADER_FIELDS = [
    ("full_window", 0, ">4h"),  # left, right, bottom, top
    ("active_window", 8, ">4h"),
    ("frame", 16, ">h"),
    ("colour_type", 18, ">h"),
    ("colour_count", 20, ">h"),
    ("matte_count", 22, ">h"),
    ("aux_count", 24, ">h"),
    ("revision", 26, ">H"),
    ("gamma", 28, 16),
    ("red_primary", 44, 24),
    ("green_primary", 68, 24),
    ("blue_primary", 92, 24),
    ("white_point", 116, 24),
    ("job", 140, ">i"),
    ("name", 144, 128),
    ("description", 272, 128),
    ("program", 400, 64),
    ("machine", 464, 32),
    ("user", 496, 32),
    ("date", 528, 20),
    ("aspect", 548, 24),
    ("aspect_ratio", 572, 8),
    ("colour_space", 580, 32),
    ("field", 612, ">h"),
    ("time", 614, 12),
    ("filter", 626, 32),
    ("colour_bits", 658, ">h"),
    ("matte_type", 660, ">h"),
    ("matte_bits", 662, ">h"),
    ("aux_type", 664, ">h"),
    ("aux_bits", 666, ">h"),
    ("aux_description", 668, 32),
    ("reserved", 700, 36),
    ("next_offset", 736, ">I"),
]
HEADER_SIZE = 740
FIELD_OFFSETS = {name: offset for name, offset, _ in HEADER_FIELDS}


def pack_header(fields):
    """740 bytes from {field: value}; absent fields are zero, text is cut to its size."""
    unknown = set(fields) - set(FIELD_OFFSETS)
    if unknown:
        raise KeyError("unknown header fields: %s" % sorted(unknown))
    header = bytearray(HEADER_SIZE)
    for name, offset, form in HEADER_FIELDS:
        if name not in fields:
            continue
        value = fields[name]
        if isinstance(form, int):
            text = value.encode("latin-1") if isinstance(value, str) else bytes(value)
            header[offset:offset + form] = text[:form].ljust(form, b"\0")
        elif isinstance(value, (tuple, list)):
            struct.pack_into(form, header, offset, *value)
        else:
            struct.pack_into(form, header, offset, value)
    return header


def unpack_header(data):
    """{field: value} of a 740-byte header; text fields as bytes up to the first NUL."""
    fields = {}
    for name, offset, form in HEADER_FIELDS:
        if isinstance(form, int):
            fields[name] = bytes(data[offset:offset + form]).split(b"\0")[0]
        else:
            value = struct.unpack_from(form, data, offset)
            fields[name] = value if len(value) > 1 else value[0]
    return fields


# 3ds Max's extra channels in file order: (letter, bytes per pixel).
MAX_CHANNELS = [("Z", 4), ("E", 1), ("O", 2), ("U", 8), ("N", 4), ("R", 4), ("C", 1), ("B", 3),
                ("I", 2), ("G", 3), ("T", 3), ("V", 8), ("W", 3), ("M", 2)]
MAX_CHANNEL_BYTES = dict(MAX_CHANNELS)
NO_NODE = 0xFFFF

# depth -> (storage type, bits) as a studio writer puts them in the header.
STUDIO_DEPTHS = {"u8": (0, 8), "u10": (1, 10), "u16": (1, 16), "u32": (2, 32), "f32": (4, 32)}
# 3ds Max writes storage type 0 for every depth; 32 bits means float there.
MAX_DEPTHS = {"u8": (0, 8), "u16": (0, 16), "f32": (0, 32)}
DTYPES = {"u8": np.uint8, "u10": np.uint16, "u16": np.uint16, "u32": np.uint32, "f32": np.float32}


@dataclasses.dataclass
class Layout:
    """How a render is laid out in the file. `max_style` picks 3ds Max's layout (extra channels
    named by `letters` in the program text) or the studio one (aux channels counted in the header)."""
    max_style: bool = True
    letters: str = "OL"               # 3ds Max: channel and flag letters, in the order they are listed
    prefix: str = "3ds max"           # 3ds Max: the program text before " : ("
    program: Optional[str] = None     # the whole program text, overriding prefix and letters
    revision: Optional[int] = None    # default 0xFFFD (3ds Max) or 0xFFFE (studio)
    colour: str = "u8"
    colours: int = 3                  # colour channels stored: 3 red green blue, 2 red green, 1 grey
    matte: Optional[str] = "same"     # a depth, "same" as the colour, or None for no matte channel
    aux_count: int = 0                # studio: aux channels; the last one carries the IDs (see id_source)
    aux: str = "u16"
    aux_description: str = ""
    float_order: Optional[str] = None  # "<" or ">"; default big-endian in 3ds Max files, little-endian otherwise
    packets: str = "max"              # "max": runs and literals up to 128; "oiio": up to 127; "literals"
    fragments: tuple = (0,)           # L: extra fragments per stored row, cycled
    render_info: str = "new"          # P: "new" (version word and 260 bytes) or "old" (244 bytes)
    name_width: int = 1               # D: bytes per character, 1 or 2 (UTF-16LE)
    canvas: Optional[tuple] = None    # region render: (full width, full height); the scene is the active window
    origin: tuple = (0, 0)            # region render: the active window's (left, bottom); its first row lies full bottom - bottom rows down
    full_window: Optional[tuple] = None  # (left, right, bottom, top), signed, overriding canvas; origin in its terms
    top_row_first: bool = False       # store rows top first in the file (the offset table still starts at the bottom)
    header: dict = dataclasses.field(default_factory=dict)  # fields written over the derived ones

    @property
    def channels(self):
        """The extra channels present, in file order."""
        if not self.max_style:
            return ""
        return "".join(letter for letter, _ in MAX_CHANNELS if letter in self.flags)

    @property
    def flags(self):
        return "".join(c for c in self.letters if c.isalpha())

    @property
    def matte_depth(self):
        return self.colour if self.matte == "same" else self.matte

    @property
    def program_text(self):
        if self.program is not None:
            return self.program
        if not self.max_style:
            return "Tessary tests"
        return "%s : ( %s )" % (self.prefix, " ".join(self.flags))

    def float_endian(self):
        return self.float_order or (">" if self.max_style else "<")


@dataclasses.dataclass
class Scene:
    """What a render holds, top row first, each array in its layout's depth."""
    colour: np.ndarray                       # (h, w, 3)
    matte: Optional[np.ndarray] = None       # (h, w)
    extras: dict = dataclasses.field(default_factory=dict)  # 3ds Max channels by letter, see channel_planes
    aux: Optional[np.ndarray] = None         # (h, w, n)
    names: tuple = ()                        # node names for D, indexed by node render ID

    @property
    def size(self):
        return self.colour.shape[1], self.colour.shape[0]


# ----- Run-length coding -----

def rle(values, packets="max"):
    """One byte plane coded in count-byte packets: c < 128 repeats the next byte c + 1 times,
    c >= 128 copies 256 - c bytes."""
    values = bytes(np.asarray(values, np.uint8).ravel())
    longest = 127 if packets == "oiio" else 128
    out = bytearray()
    if packets == "literals":
        for start in range(0, len(values), longest):
            chunk = values[start:start + longest]
            out.append(256 - len(chunk))
            out += chunk
        return bytes(out)
    literal = bytearray()

    def flush():
        for start in range(0, len(literal), longest):
            chunk = literal[start:start + longest]
            out.append(256 - len(chunk))
            out.extend(chunk)
        literal.clear()

    i = 0
    while i < len(values):
        run = 1
        while i + run < len(values) and values[i + run] == values[i]:
            run += 1
        if run >= 2:
            flush()
            left = run
            while left > 0:
                take = min(left, longest)
                out += bytes((take - 1, values[i]))
                left -= take
        else:
            literal.append(values[i])
        i += run
    flush()
    return bytes(out)


# ----- Channels to byte planes -----

def _big_endian_planes(values, nbytes):
    raw = np.ascontiguousarray(values).astype(">u%d" % nbytes).view(np.uint8)
    raw = raw.reshape(values.shape + (nbytes,))
    return [raw[..., k] for k in range(nbytes)]


def _float_planes(values):
    raw = np.ascontiguousarray(values, ">f4").view(np.uint8).reshape(values.shape + (4,))
    return [raw[..., k] for k in range(4)]


def channel_planes(letter, values):
    """A 3ds Max extra channel's byte planes in file order. Values: Z float32 (h, w); E, C uint8;
    O, I, M uint16; N uint32; U float32 (h, w, 2) as u, v; V float32 (h, w, 2) as x, y;
    R uint8 (h, w, 4) as r, g, b, exponent; B, G, T, W uint8 (h, w, 3) as r, g, b."""
    if letter == "Z":
        return _float_planes(values)
    if letter in "EC":
        return [values.astype(np.uint8)]
    if letter in "OIM":
        return _big_endian_planes(values, 2)
    if letter == "N":
        return _big_endian_planes(values, 4)
    if letter in "UV":
        return _float_planes(values[..., 1]) + _float_planes(values[..., 0])
    if letter == "R":
        return [values[..., k] for k in (3, 2, 1, 0)]
    if letter in "BGTW":
        return [values[..., k] for k in (2, 1, 0)]
    raise ValueError("no channel %r" % letter)


def depth_planes(values, depth):
    """An integer channel's byte planes, most significant first."""
    return {"u8": lambda: [values.astype(np.uint8)],
            "u10": lambda: _big_endian_planes(values, 2),
            "u16": lambda: _big_endian_planes(values, 2),
            "u32": lambda: _big_endian_planes(values, 4)}[depth]()


def _record(payload):
    if len(payload) > 0xFFFF:
        raise ValueError("a record of %d bytes does not fit its 16-bit length" % len(payload))
    return struct.pack(">H", len(payload)) + payload


def _group_record(row_values, depth, layout):
    """A colour, matte or aux channel's row: one record, planes one after the other."""
    if depth == "f32":
        return _record(np.asarray(row_values, layout.float_endian() + "f4").tobytes())
    return _record(b"".join(rle(plane, layout.packets) for plane in depth_planes(row_values, depth)))


# ----- Blocks between the row table and the first row -----

def render_info_block(kind="new"):
    """P: 3ds Max's render information (projection, field of view, camera and region numbers);
    the contents here are arbitrary but fixed."""
    body = bytes((i * 7 + 3) % 256 for i in range(244 if kind == "old" else 260))
    return body if kind == "old" else struct.pack("<H", 1000) + body


def name_table_block(names, width=1):
    """D: the node name table, names indexed by node render ID, each ending in NUL: one byte a
    character in Windows-1252, or UTF-16LE."""
    if width == 2:
        text = b"".join(name.encode("utf-16-le") + b"\0\0" for name in names)
        characters = len(text) // 2
    else:
        text = b"".join(name.encode("cp1252") + b"\0" for name in names)
        characters = len(text)
    return struct.pack("<II", len(names), characters) + text


# ----- The file -----

@dataclasses.dataclass
class Row:
    records: list            # each with its 16-bit length in front
    tail: bytes = b""        # L: the fragment count and the fragments

    def tobytes(self):
        return b"".join(self.records) + self.tail


@dataclasses.dataclass
class RlaFile:
    header: bytearray
    blocks: list             # [(letter, bytes)] between the row table and the first row
    rows: list               # Row per stored row, bottom row first
    top_row_first: bool = False
    offsets: Optional[list] = None  # overrides the computed row table, bottom row first

    def tobytes(self):
        height = len(self.rows)
        position = HEADER_SIZE + 4 * height + sum(len(block) for _, block in self.blocks)
        computed = [0] * height
        order = range(height - 1, -1, -1) if self.top_row_first else range(height)
        body = bytearray()
        for stored in order:
            computed[stored] = position + len(body)
            body += self.rows[stored].tobytes()
        offsets = self.offsets if self.offsets is not None else computed
        return (bytes(self.header) + struct.pack(">%dI" % height, *offsets)
                + b"".join(block for _, block in self.blocks) + bytes(body))


def full_window(layout, scene):
    if layout.full_window is not None:
        return tuple(layout.full_window)
    full_width, full_height = layout.canvas or scene.size
    return 0, full_width - 1, 0, full_height - 1


def header_fields(layout, scene):
    width, height = scene.size
    left, bottom = layout.origin
    matte_depth = layout.matte_depth
    depths = MAX_DEPTHS if layout.max_style else STUDIO_DEPTHS
    colour_type, colour_bits = depths[layout.colour]
    matte_type, matte_bits = depths[matte_depth] if matte_depth else (colour_type, colour_bits)
    aux_type, aux_bits = STUDIO_DEPTHS[layout.aux] if layout.aux_count else (colour_type, colour_bits)
    if layout.max_style:
        aux_type, aux_bits = 0, 0
    fields = {
        "full_window": full_window(layout, scene),
        "active_window": (left, left + width - 1, bottom, bottom + height - 1),
        "colour_type": colour_type, "colour_count": layout.colours, "matte_count": 1 if matte_depth else 0,
        "aux_count": layout.aux_count,
        "revision": layout.revision if layout.revision is not None else (0xFFFD if layout.max_style else 0xFFFE),
        "gamma": "2.2", "red_primary": "0.670 0.330", "green_primary": "0.210 0.710",
        "blue_primary": "0.140 0.080", "white_point": "0.310 0.316",
        "job": 12340 if layout.max_style else 0, "name": "render", "description": "tessary test",
        "program": layout.program_text, "machine": "farm01", "user": "artist", "date": "Jan 01 12:00 2024",
        "aspect": "custom", "aspect_ratio": "1.00000", "colour_space": "rgb", "filter": "Area",
        "colour_bits": colour_bits, "matte_type": matte_type, "matte_bits": matte_bits,
        "aux_type": aux_type, "aux_bits": aux_bits, "aux_description": layout.aux_description,
    }
    fields.update(layout.header)
    return fields


def _fragments(layout, scene, stored, count, rng):
    """L: a row's extra fragments: x positions and every present channel, each byte plane under a
    32-bit length."""
    tail = bytearray(struct.pack("<I", count))
    if count == 0:
        return bytes(tail)
    width, _ = scene.size
    y = scene.colour.shape[0] - 1 - stored
    x = np.sort(rng.integers(0, width, count)).astype(np.uint16)
    pieces = [rle(plane, layout.packets) for plane in _big_endian_planes(x, 2)]
    values = [(scene.colour[y, :, c], layout.colour) for c in range(layout.colours)]
    if layout.matte_depth:
        values.append((scene.matte[y], layout.matte_depth))
    for row_values, depth in values:
        sample = np.resize(row_values, count)
        if depth == "f32":
            pieces.append(np.asarray(sample, layout.float_endian() + "f4").tobytes())
        else:
            pieces += [rle(plane, layout.packets) for plane in depth_planes(sample, depth)]
    for letter in layout.channels:
        sample = np.resize(scene.extras[letter][y], (count,) + scene.extras[letter].shape[2:])
        pieces += [rle(plane, layout.packets) for plane in channel_planes(letter, sample)]
    for piece in pieces:
        tail += struct.pack(">I", len(piece)) + piece
    return bytes(tail)


def build(layout, scene):
    width, height = scene.size
    rng = np.random.default_rng(height * 7919 + width)
    blocks = []
    if layout.max_style and "P" in layout.flags:
        blocks.append(("P", render_info_block(layout.render_info)))
    if layout.max_style and "D" in layout.flags:
        blocks.append(("D", name_table_block(scene.names, layout.name_width)))
    rows = []
    for stored in range(height):
        y = height - 1 - stored
        records = [_group_record(scene.colour[y, :, c], layout.colour, layout) for c in range(layout.colours)]
        if layout.matte_depth:
            records.append(_group_record(scene.matte[y], layout.matte_depth, layout))
        for k in range(layout.aux_count):
            records.append(_group_record(scene.aux[y, :, k], layout.aux, layout))
        for letter in layout.channels:
            planes = channel_planes(letter, scene.extras[letter][y])
            records += [_record(rle(plane, layout.packets)) for plane in planes]
        tail = b""
        if layout.max_style and "L" in layout.flags:
            count = layout.fragments[stored % len(layout.fragments)]
            tail = _fragments(layout, scene, stored, count, rng)
        rows.append(Row(records, tail))
    return RlaFile(pack_header(header_fields(layout, scene)), blocks, rows, layout.top_row_first)


def encode(layout, scene):
    return build(layout, scene).tobytes()


# ----- Scenes -----

def id_source(layout):
    """Where tessary takes the object IDs from: a 3ds Max letter ("O", else "I", else "E"), the
    last aux channel (as "aux") when it is an 8- or 16-bit integer not described as depth, or None."""
    if layout.max_style:
        return next((letter for letter in "OIE" if letter in layout.channels), None)
    if layout.aux_count and layout.aux in ("u8", "u16") and layout.aux_description.strip().lower() != "depth":
        return "aux"
    return None


def from_v16(v16, depth, rng):
    """16-bit values in the given depth. Floats sit between 16-bit steps, away from the rounding
    boundary; 32-bit integers repeat the 16-bit value so that either way down to 16 bits agrees."""
    v16 = np.asarray(v16, np.uint16)
    if depth == "u8":
        return (v16 >> 8).astype(np.uint8)
    if depth == "u10":
        return (v16 >> 6).astype(np.uint16)
    if depth == "u16":
        return v16.copy()
    if depth == "u32":
        return v16.astype(np.uint32) * 65537
    fraction = rng.choice([0.2, 0.3, 0.7, 0.8], v16.shape)
    return ((v16.astype(np.float64) + np.where(v16 == 65535, 0, fraction)) / 65535).astype(np.float32)


def make_scene(layout, width, height, object_ids=(0, 1, 2, 3), seed=1, names=(), backdrop_matte=True):
    """A backdrop (the first ID) and soft-edged discs of the other IDs, in the channel the layout
    takes IDs from; every other channel holds noise. Each ID covers at least one pixel."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    ids = np.full((height, width), object_ids[0], np.uint32)
    coverage = np.full((height, width), 1.0 if backdrop_matte else 0.0)
    base = np.zeros((height, width, 3), np.float64)
    base[..., 0] = x / max(width - 1, 1)
    base[..., 1] = y / max(height - 1, 1)
    base[..., 2] = 0.3
    for k, object_id in enumerate(object_ids[1:], 1):
        cx, cy = rng.uniform(0, width), rng.uniform(0, height)
        radius = rng.uniform(1.5, max(2.5, min(width, height) / 4))
        cover = np.clip(radius - np.hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5, 0, 1)
        inside = cover > 0
        ids[inside] = object_id
        coverage[inside] = cover[inside]
        base[inside] = ((k * 0.37) % 1, 1 - (k * 0.11) % 1, (k * 0.73) % 1)
    for k, object_id in enumerate(object_ids):  # IDs hidden under later discs get a pixel of their own
        if not (ids == object_id).any():
            free = np.argwhere(np.isin(ids, [i for i in object_ids if (ids == i).sum() > 1]))
            py, px = free[rng.integers(len(free))]
            ids[py, px] = object_id
            coverage[py, px] = 1.0
    v16 = np.clip(base * 65535 + rng.integers(-900, 900, base.shape), 0, 65535)
    colour = from_v16(v16, layout.colour, rng)
    if layout.colour == "f32":  # out-of-range values that must clamp
        colour[0, 0, 0], colour[-1, -1, 1] = -0.25, 1.5
    matte = None
    if layout.matte_depth:
        matte = from_v16(np.round(coverage * 65535), layout.matte_depth, rng)
        if layout.matte_depth == "f32":
            matte = np.clip(matte, 0, 1)
    source = id_source(layout)
    extras = {}
    for letter in layout.channels:
        extras[letter] = _noise(letter, rng, height, width, ids == object_ids[0])
    aux = None
    if layout.aux_count:
        aux = np.stack([_aux_noise(layout.aux, rng, (height, width)) for _ in range(layout.aux_count)], axis=-1)
    if source == "aux":
        aux[..., -1] = ids.astype(DTYPES[layout.aux])
    elif source:
        extras[source] = ids.astype(np.uint8 if source == "E" else np.uint16)
    return Scene(colour, matte, extras, aux, tuple(names))


def _aux_noise(depth, rng, shape):
    if depth == "f32":
        return rng.uniform(-100, 0, shape).astype(np.float32)
    top = {"u8": 256, "u10": 1024, "u16": 65536, "u32": 2 ** 32}[depth]
    return rng.integers(0, top, shape).astype(DTYPES[depth])


def _noise(letter, rng, height, width, backdrop):
    shape = (height, width)
    if letter == "Z":
        depth = -rng.uniform(1, 500, shape).astype(np.float32)
        depth[backdrop] = -1e30
        return depth
    if letter in "UV":
        return rng.uniform(-2, 2, shape + (2,)).astype(np.float32)
    if letter == "E":
        return rng.integers(0, 16, shape).astype(np.uint8)
    if letter == "C":  # coverage that says nothing about edges: whole pixels stay whole
        return rng.choice(np.array([0, 255], np.uint8), shape)
    if letter in "OIM":
        return rng.integers(0, 65536, shape).astype(np.uint16)
    if letter == "N":
        return rng.integers(0, 2 ** 32, shape, dtype=np.uint64).astype(np.uint32)
    return rng.integers(0, 256, shape + (MAX_CHANNEL_BYTES[letter],)).astype(np.uint8)


# ----- What tessary should make of it -----

def to_16bit(values, depth):
    """16-bit values: 8-bit ones as v x 257, 10 and 32-bit ones scaled, floats (clamped to 0..1)
    times 65535, rounded."""
    wide = np.asarray(values).astype(np.float64)
    if depth == "f32":
        wide = np.clip(np.nan_to_num(wide, nan=0.0), 0, 1)
    scale = {"u8": 257.0, "u10": 65535 / 1023, "u16": 1.0, "u32": 65535 / 4294967295, "f32": 65535.0}[depth]
    return np.round(wide * scale).astype(np.uint16)


def to_8bit(values, depth):
    """8-bit output: the high byte of the 16-bit value."""
    return (to_16bit(values, depth) >> 8).astype(np.uint8)


def straight_16bit(colour, matte):
    """Premultiplied 16-bit colour divided by its matte, rounded to nearest and at most white;
    kept where the matte is 0."""
    colour = np.asarray(colour, np.int64)
    matte = np.asarray(matte, np.int64)
    if colour.ndim > matte.ndim:
        matte = matte[..., None]
    quotient = np.minimum(65535, (colour * 65535 + matte // 2) // np.maximum(matte, 1))
    return np.where(matte > 0, quotient, colour).astype(np.uint16)


def scene_ids(layout, scene):
    source = id_source(layout)
    if source is None:
        return np.zeros(scene.colour.shape[:2], np.uint32)
    if source == "aux":
        return scene.aux[..., -1].astype(np.uint32)
    return scene.extras[source].astype(np.uint32)


def layer_order(layout, scene, names_usable=True):
    """[(ID, name)] in the order of the layers."""
    ids = sorted(np.unique(scene_ids(layout, scene)).tolist())
    if id_source(layout) == "I":
        nodes = [i for i in ids if i != NO_NODE]
        named = names_usable and "D" in layout.flags

        def node_name(i):
            return scene.names[i] if named and i < len(scene.names) else "Object%04d" % i

        # The pixels of no node are the background; without them every layer is a node's.
        background = [(NO_NODE, "Background")] if NO_NODE in ids else []
        return background + [(i, node_name(i)) for i in nodes]
    return [(i, "Background" if k == 0 else "Object%04d" % i) for k, i in enumerate(ids)]


def shown_colour(layout, colour):
    """Red, green and blue as the layers show them: a grey channel in all three, a missing blue as 0."""
    if layout.colours == 1:
        return np.repeat(colour[..., :1], 3, axis=-1)
    shown = colour.copy()
    shown[..., layout.colours:] = 0
    return shown


def placement(layout, scene):
    """The canvas (the full window) and where the scene (the active window) lands on it:
    (canvas width, canvas height), the scene's rows and columns that lie on the canvas, and the
    canvas rows and columns they land on. Rows are top first; columns go by left edges and rows
    by bottom edges counted downwards (OpenImageIO's reading), so windows with negative corners
    place the same way."""
    fields = header_fields(layout, scene)
    full_left, full_right, full_bottom, full_top = fields["full_window"]
    active_left, _, active_bottom, _ = fields["active_window"]
    width, height = scene.size
    canvas = (full_right - full_left + 1, full_top - full_bottom + 1)

    def overlap(start, length, size):
        first, last = max(start, 0), min(start + length, size)
        if first >= last:
            return slice(0, 0), slice(0, 0)
        return slice(first - start, last - start), slice(first, last)

    scene_cols, canvas_cols = overlap(active_left - full_left, width, canvas[0])
    # Rows go by the bottom edges counted downwards, as OpenImageIO writes and reads regions.
    scene_rows, canvas_rows = overlap(full_bottom - active_bottom, height, canvas[1])
    return canvas, (scene_rows, scene_cols), (canvas_rows, canvas_cols)


def expected_layers(layout, scene, names_usable=True, premultiplied=False, bits=8):
    """(name, RGBA array of the whole canvas, uint8 or with `bits` 16 uint16) per layer: the
    object's colour and its matte where the pixel's ID is the layer's, transparent black elsewhere,
    including the parts of the canvas the file holds no pixels for. The colour is straight (divided
    by the matte in 16 bits, then the high byte for 8 bits) unless the file holds it straight
    already (3ds Max's A) or `premultiplied` asks for it as stored. A name repeated here is one the
    converter must make unique."""
    (full_width, full_height), held, shown = placement(layout, scene)
    colour = shown_colour(layout, to_16bit(scene.colour, layout.colour))[held]
    if layout.matte_depth:
        alpha = to_16bit(scene.matte, layout.matte_depth)[held]
    else:
        alpha = np.full(colour.shape[:2], 65535, np.uint16)
    if not premultiplied and not (layout.max_style and "A" in layout.flags):
        colour = straight_16bit(colour, alpha)
    if bits == 8:
        colour, alpha = (colour >> 8).astype(np.uint8), (alpha >> 8).astype(np.uint8)
    ids = scene_ids(layout, scene)
    layers = []
    for object_id, name in layer_order(layout, scene, names_usable):
        mine = ids[held] == object_id
        rgba = np.zeros((full_height, full_width, 4), colour.dtype)
        window = rgba[shown]
        window[mine, 0:3] = colour[mine]
        window[mine, 3] = alpha[mine]
        layers.append((name, rgba))
    return layers
