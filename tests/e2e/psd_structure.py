"""A walk through every byte of a PSD, section by section as the format lays them out: the header,
the colour mode data, each image resource with its padding, the layer and mask information (the
layer info's length and count, each layer record with its channel lengths, mask, blending ranges,
name and additional layer info blocks, each channel's rows), the global layer mask info, and the
merged image's rows. A byte that no field accounts for, a length that does not meet its section's
end, padding that is not zero, or a block or resource the walk does not know fails it.

    psd = walk(open(path, "rb").read())
    psd.resource_ids, psd.layer_info_length, [layer.name for layer in psd.layers]
"""
import contextlib
import dataclasses
import struct

BLEND_MODES = {b"pass", b"norm", b"diss", b"dark", b"mul ", b"idiv", b"lbrn", b"dkCl", b"lite", b"scrn", b"div ",
               b"lddg", b"lgCl", b"over", b"sLit", b"hLit", b"vLit", b"lLit", b"pLit", b"hMix", b"diff", b"smud",
               b"fsub", b"fdiv", b"hue ", b"sat ", b"colr", b"lum "}
RGB = 3  # the colour mode, whose red, green and blue come before any extra channel
RAW, PACKBITS = 0, 1


class StructureError(AssertionError):
    pass


@dataclasses.dataclass
class Layer:
    top: int
    left: int
    bottom: int
    right: int
    channels: list          # [(ID, length)]
    blend_mode: bytes
    flags: int
    name: str               # the record's own name, in Windows-1252
    unicode_name: str = None
    section_type: int = None  # of a group's record: 1 open folder, 3 divider
    compression: list = dataclasses.field(default_factory=list)

    @property
    def visible(self):
        return not self.flags & 0x02


@dataclasses.dataclass
class Psd:
    version: int = 1        # 2 for the large document format (PSB)
    length: str = "I"       # the struct form of its section and channel lengths
    row_count: str = "H"    # and of its rows' byte counts
    channels: int = 0
    height: int = 0
    width: int = 0
    depth: int = 0
    resources: dict = dataclasses.field(default_factory=dict)  # ID -> what the walk read of it
    resource_ids: list = dataclasses.field(default_factory=list)
    layer_section_length: int = 0
    layer_info_length: int = 0
    layer_count: int = 0    # as stored: negative when the merged image's first extra channel is its transparency
    layers: list = dataclasses.field(default_factory=list)
    global_mask_length: int = 0
    merged_compression: int = 0


class Reader:
    """Reads fields in order; a read past the end of the innermost section fails."""

    def __init__(self, data):
        self.data = data
        self.at = 0
        self.ends = [len(data)]

    def take(self, count, what):
        if count < 0 or self.at + count > self.ends[-1]:
            raise StructureError("%s: %d bytes at %d pass the section's end at %d"
                                 % (what, count, self.at, self.ends[-1]))
        piece = self.data[self.at:self.at + count]
        self.at += count
        return piece

    def unpack(self, form, what):
        return struct.unpack(">" + form, self.take(struct.calcsize(">" + form), what))[0]

    def zeros(self, count, what):
        if any(self.take(count, what)):
            raise StructureError("%s: padding before %d is not zero" % (what, self.at))

    def left(self):
        return self.ends[-1] - self.at

    @contextlib.contextmanager
    def section(self, length, what):
        """The next `length` bytes, which the fields read inside must fill exactly."""
        end = self.at + length
        if end > self.ends[-1]:
            raise StructureError("%s: %d bytes at %d pass the enclosing end at %d"
                                 % (what, length, self.at, self.ends[-1]))
        self.ends.append(end)
        yield end
        self.ends.pop()
        if self.at != end:
            raise StructureError("%s: %d bytes at %d not accounted for" % (what, end - self.at, self.at))


def expect(condition, message):
    if not condition:
        raise StructureError(message)


def pascal_string(r, padding, what):
    """A length byte and the text, filled with zeros to a multiple of `padding` bytes."""
    length = r.unpack("B", what)
    text = r.take(length, what)
    r.zeros(-(1 + length) % padding, what + " padding")
    return text


def unicode_string(r, what):
    """A count of UTF-16 units and the units."""
    count = r.unpack("I", what)
    return r.take(2 * count, what).decode("utf-16-be")


def walk(data):
    psd = Psd()
    r = Reader(data)
    _header(r, psd)
    with r.section(r.unpack("I", "colour mode data length"), "colour mode data"):
        expect(r.left() == 0, "an RGB file has no colour mode data")
    with r.section(r.unpack("I", "image resources length"), "image resources"):
        while r.left():
            _resource(r, psd)
    psd.layer_section_length = r.unpack(psd.length, "layer and mask information length")
    with r.section(psd.layer_section_length, "layer and mask information"):
        _layer_and_mask(r, psd)
    _merged_image(r, psd)
    expect(r.at == len(data), "%d bytes after the merged image" % (len(data) - r.at))
    _agreement(psd)
    return psd


def _header(r, psd):
    expect(r.take(4, "signature") == b"8BPS", "not a PSD signature")
    psd.version = r.unpack("H", "version")
    expect(psd.version in (1, 2), "version %d, neither a PSD's 1 nor a PSB's 2" % psd.version)
    # A PSB's section, layer info and layer channel lengths take 8 bytes, its rows' byte counts 4.
    psd.length, psd.row_count = ("Q", "I") if psd.version == 2 else ("I", "H")
    r.zeros(6, "reserved")
    psd.channels = r.unpack("H", "channels")
    psd.height = r.unpack("I", "height")
    psd.width = r.unpack("I", "width")
    psd.depth = r.unpack("H", "depth")
    mode = r.unpack("H", "colour mode")
    expect(mode == RGB, "colour mode %d" % mode)
    expect(3 <= psd.channels <= 56, "%d channels" % psd.channels)
    side = 300000 if psd.version == 2 else 30000
    expect(1 <= psd.width <= side and 1 <= psd.height <= side, "size %d x %d" % (psd.width, psd.height))
    expect(psd.depth in (8, 16), "%d bits per channel" % psd.depth)


def _resource(r, psd):
    expect(r.take(4, "resource signature") == b"8BIM", "resource signature at %d" % (r.at - 4))
    resource = r.unpack("H", "resource ID")
    pascal_string(r, 2, "resource name")
    length = r.unpack("I", "resource length")
    with r.section(length, "resource 0x%04X" % resource):
        psd.resources[resource] = _resource_data(r, resource, length)
    r.zeros(length % 2, "resource 0x%04X padding" % resource)
    psd.resource_ids.append(resource)


def _resource_data(r, resource, length):
    what = "resource 0x%04X" % resource
    if resource == 0x0404:  # IPTC-NAA records: tag, record, dataset, length, data
        records = []
        while r.left():
            expect(r.unpack("B", what) == 0x1C, what + ": IPTC tag")
            number, dataset = r.unpack("B", what), r.unpack("B", what)
            records.append((number, dataset, r.take(r.unpack("H", what), what)))
        return records
    if resource == 0x03ED:  # resolution: fixed-point pixels per inch, units, both ways
        return [(r.unpack("I", what) / 65536, r.unpack("H", what), r.unpack("H", what)) for _ in range(2)]
    if resource == 0x0400:  # the target layer
        return r.unpack("H", what)
    if resource == 0x0402:  # a group ID per layer
        expect(length % 2 == 0, what + ": odd length")
        return [r.unpack("H", what) for _ in range(length // 2)]
    if resource == 0x03EE:  # the extra channels' names
        names = []
        while r.left():
            names.append(pascal_string(r, 1, what).decode("cp1252"))
        return names
    if resource == 0x0415:  # the same in Unicode
        names = []
        while r.left():
            names.append(unicode_string(r, what))
        return names
    if resource == 0x041D:  # the extra channels' identifiers
        expect(length % 4 == 0, what + ": not whole identifiers")
        return [r.unpack("I", what) for _ in range(length // 4)]
    if resource == 0x040F:  # an ICC profile, whose header gives its size
        profile = r.take(length, what)
        expect(len(profile) >= 128 and struct.unpack(">I", profile[:4])[0] == length, what + ": profile size")
        expect(profile[36:40] == b"acsp", what + ": profile signature")
        return profile
    raise StructureError("unknown image resource 0x%04X" % resource)


def _layer_and_mask(r, psd):
    psd.layer_info_length = r.unpack(psd.length, "layer info length")
    expect(psd.layer_info_length % 2 == 0, "layer info length %d is odd" % psd.layer_info_length)
    with r.section(psd.layer_info_length, "layer info"):
        if psd.layer_info_length:
            psd.layer_count = r.unpack("h", "layer count")
            psd.layers = [_layer_record(r, psd, k) for k in range(abs(psd.layer_count))]
            for k, layer in enumerate(psd.layers):
                for channel, length in layer.channels:
                    with r.section(length, "layer %d channel %d" % (k, channel)):
                        layer.compression.append(_channel(r, psd, layer, "layer %d channel %d" % (k, channel)))
            expect(r.left() < 4, "%d bytes after the last channel" % r.left())
            r.zeros(r.left(), "layer info padding")
    psd.global_mask_length = r.unpack("I", "global layer mask info length")
    with r.section(psd.global_mask_length, "global layer mask info"):
        if psd.global_mask_length:  # overlay colour space and components, opacity, kind, filler
            r.take(2 + 8 + 2 + 1, "global layer mask info")
            r.zeros(r.left(), "global layer mask info filler")
    while r.left():
        _tagged_block(r, None, "layer and mask information")


def _layer_record(r, psd, k):
    what = "layer record %d" % k
    top, left, bottom, right = (r.unpack("i", what) for _ in range(4))
    expect(top <= bottom and left <= right, what + ": bounds")
    count = r.unpack("H", what)
    channels = [(r.unpack("h", what), r.unpack(psd.length, what)) for _ in range(count)]
    ids = [channel for channel, _ in channels]
    expect(len(set(ids)) == len(ids) and set(ids) <= {-1, 0, 1, 2}, what + ": channels %s" % ids)
    expect(r.take(4, what) == b"8BIM", what + ": blend mode signature")
    blend_mode = r.take(4, what)
    expect(blend_mode in BLEND_MODES, what + ": blend mode %r" % blend_mode)
    r.take(2, what)  # opacity, clipping
    flags = r.unpack("B", what)
    r.zeros(1, what + " filler")
    with r.section(r.unpack("I", what + " extra data length"), what + " extra data"):
        with r.section(r.unpack("I", what + " mask length"), what + " mask"):
            expect(r.left() in (0, 20, 36), what + ": a mask of %d bytes" % r.left())
            r.take(r.left(), what + " mask")
        with r.section(r.unpack("I", what + " blending ranges length"), what + " blending ranges"):
            expect(r.left() % 8 == 0, what + ": blending ranges not in pairs")
            r.take(r.left(), what + " blending ranges")
        name = pascal_string(r, 4, what + " name").decode("cp1252")
        layer = Layer(top, left, bottom, right, channels, blend_mode, flags, name)
        while r.left():
            _tagged_block(r, layer, what)
    return layer


def _tagged_block(r, layer, what):
    expect(r.take(4, what) == b"8BIM", what + ": additional layer info signature at %d" % (r.at - 4))
    key = r.take(4, what)
    with r.section(r.unpack("I", what + " block length"), "%s %s" % (what, key.decode("latin-1"))) as end:
        if key == b"luni" and layer is not None:
            layer.unicode_name = unicode_string(r, what + " Unicode name")
            r.zeros(end - r.at, what + " Unicode name padding")
        elif key == b"lsct" and layer is not None:
            layer.section_type = r.unpack("I", what + " section type")
            expect(layer.section_type <= 3, what + ": section type %d" % layer.section_type)
            if r.left():
                expect(r.take(4, what) == b"8BIM", what + ": section blend signature")
                expect(r.take(4, what) in BLEND_MODES, what + ": section blend mode")
            if r.left():
                r.take(4, what + " section sub-type")
        else:
            raise StructureError("%s: unknown additional layer info %r" % (what, key))


def _rows(r, width, counts, what):
    """PackBits rows: each of its counted bytes, unpacking to exactly `width` values."""
    for k, count in enumerate(counts):
        row = r.take(count, what)
        size, i = 0, 0
        while i < len(row):
            header = row[i]
            if header < 128:
                size, i = size + header + 1, i + header + 2
            elif header > 128:
                size, i = size + 257 - header, i + 2
            else:
                i += 1
        expect(i == len(row) and size == width, "%s row %d: %d bytes unpack to %d values, not %d"
               % (what, k, len(row), size, width))


def _channel(r, psd, layer, what):
    rows = layer.bottom - layer.top
    row_bytes = (layer.right - layer.left) * psd.depth // 8
    compression = r.unpack("H", what + " compression")
    if compression == RAW:
        r.take(rows * row_bytes, what)
    elif compression == PACKBITS:
        counts = [r.unpack(psd.row_count, what + " row counts") for _ in range(rows)]
        _rows(r, row_bytes, counts, what)
    else:
        raise StructureError("%s: compression %d" % (what, compression))
    return compression


def _merged_image(r, psd):
    psd.merged_compression = r.unpack("H", "merged image compression")
    row_bytes = psd.width * psd.depth // 8
    rows = psd.channels * psd.height
    if psd.merged_compression == RAW:
        r.take(rows * row_bytes, "merged image")
    elif psd.merged_compression == PACKBITS:
        counts = [r.unpack(psd.row_count, "merged image row counts") for _ in range(rows)]
        _rows(r, row_bytes, counts, "merged image")
    else:
        raise StructureError("merged image compression %d" % psd.merged_compression)


def _agreement(psd):
    """What one part of the file says of another."""
    extra = psd.channels - 3
    for resource in (0x03EE, 0x0415, 0x041D):
        if resource in psd.resources:
            expect(len(psd.resources[resource]) == extra,
                   "resource 0x%04X lists %d channels, the merged image has %d beyond the colour"
                   % (resource, len(psd.resources[resource]), extra))
    if 0x0402 in psd.resources:
        expect(len(psd.resources[0x0402]) == len(psd.layers), "a group ID for each of %d layers" % len(psd.layers))
    if 0x0400 in psd.resources:
        target = psd.resources[0x0400]
        expect(target < len(psd.layers), "target layer %d of %d" % (target, len(psd.layers)))
    expect(psd.layer_count >= 0 or extra >= 1, "a negative layer count without a transparency channel")
