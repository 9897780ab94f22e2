#include "psd_blocks.h"

#include "big_endian.h"
#include "image_limits.h"
#include "srgb_profile.h"
#include "utf8.h"
#include "windows_1252.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

namespace {

// Appends fields one after another; the block layouts below read like the file format's tables.
class BlockEmitter {
public:
    explicit BlockEmitter(std::uint8_t* block) : cursor_(block) {}
    // All of the text's bytes, as its length counts them.
    BlockEmitter& Text(std::string_view text) {
        std::memcpy(cursor_, text.data(), text.size());
        cursor_ += text.size();
        return *this;
    }
    BlockEmitter& Bytes(std::initializer_list<std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) *cursor_++ = byte;
        return *this;
    }
    BlockEmitter& U16(std::uint32_t value) {
        PutU16(cursor_, value);
        cursor_ += 2;
        return *this;
    }
    BlockEmitter& U32(std::uint32_t value) {
        PutU32(cursor_, value);
        cursor_ += 4;
        return *this;
    }
    BlockEmitter& Zeros(std::size_t count) {
        std::memset(cursor_, 0, count);
        cursor_ += count;
        return *this;
    }
    const std::uint8_t* Cursor() const { return cursor_; }

private:
    std::uint8_t* cursor_;
};

// Everything of a layer record up to its name; `extraLength` counts what follows the field.
void EmitLayerRecordStart(BlockEmitter& out, std::uint32_t extraLength) {
    out.U32(0).U32(0).U32(0).U32(0)                  // top, left, bottom, right
        .U16(4)                                       // channels
        .U16(0xFFFF).U32(0)                           // transparency mask and its length
        .U16(0).U32(0)                                // red
        .U16(1).U32(0)                                // green
        .U16(2).U32(0)                                // blue
        .Text("8BIM").Text("norm")                    // blend mode: normal
        .Bytes({0xFF, 0x00, 0x00, 0x00})              // opacity, clipping, flags, filler
        .U32(extraLength)                             // extra data length
        .U32(0)                                       // no layer mask
        .U32(40);                                     // blending ranges: all channels 0-255
    for (int range = 0; range < 10; ++range) out.Bytes({0x00, 0x00, 0xFF, 0xFF});
}

constexpr std::uint32_t kMaskAndRanges = 4 + 44;

void EmitLayerRecord(BlockEmitter& out, const char* name) {
    EmitLayerRecordStart(out, kMaskAndRanges + 12);
    out.Bytes({10}).Text(name).Zeros(1);              // name, padded to a multiple of 4
}

// UTF-8 to UTF-16 code units; a byte of no valid sequence stands for itself, as Latin-1.
std::u16string Utf16(const std::string& text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i++])));
            continue;
        }
        std::uint32_t code = Utf8CodePoint(text, i, length);
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

}  // namespace

std::span<const std::uint8_t> LayerSectionClosing(std::uint64_t contentLength) {
    static constexpr std::array<std::uint8_t, 3 + psd::kNoGlobalLayerMask.size()> kClosing{};
    return {kClosing.data(), PaddedLayerInfoLength(contentLength) - contentLength + psd::kNoGlobalLayerMask.size()};
}

namespace {
void PutLength(std::uint8_t* at, std::uint64_t length, DocumentFormat format) {
    if (FieldsOf(format).LengthBytes == 8)
        PutU64(at, length);
    else
        PutU32(at, static_cast<std::uint32_t>(length));
}

// Where channel `channel`'s length lies in a record: after the channel entries before it, each
// a 2-byte channel ID and a length.
std::size_t ChannelLengthAt(std::size_t channel, DocumentFormat format) {
    return psd::kRecordChannelLengths[0] + channel * (2 + FieldsOf(format).LengthBytes);
}
}  // namespace

void PatchLayerSectionLengths(std::uint8_t* lengths, std::uint64_t layerInfoLength, DocumentFormat format) {
    PutLength(lengths, LayerSectionLength(layerInfoLength, format), format);
    PutLength(lengths + FieldsOf(format).LengthBytes, layerInfoLength, format);
}

void PatchLayerRecord(std::uint8_t* record, const LayerBounds& bounds, const std::array<std::uint64_t, 4>& channelLengths,
                      DocumentFormat format) {
    PutU32(record + psd::kRecordTop, static_cast<std::uint32_t>(bounds.Top));
    PutU32(record + psd::kRecordLeft, static_cast<std::uint32_t>(bounds.Left));
    PutU32(record + psd::kRecordBottom, static_cast<std::uint32_t>(bounds.Bottom));
    PutU32(record + psd::kRecordRight, static_cast<std::uint32_t>(bounds.Right));
    for (std::size_t channel = 0; channel < 4; ++channel)
        PutLength(record + ChannelLengthAt(channel, format), channelLengths[channel], format);
}

std::vector<std::uint8_t> RecordInFormat(const std::uint8_t* record, std::size_t size, DocumentFormat format) {
    if (format == DocumentFormat::Psd) return {record, record + size};
    std::vector<std::uint8_t> wide(record, record + psd::kRecordChannelLengths[0] - 2);
    for (std::size_t channel = 0; channel < 4; ++channel) {
        const std::size_t id = psd::kRecordChannelLengths[channel] - 2;
        wide.insert(wide.end(), record + id, record + id + 2);
        wide.insert(wide.end(), 4, 0);  // the high half of the length, which a PSD's 4 bytes keep
        wide.insert(wide.end(), record + id + 2, record + id + 6);
    }
    const std::size_t rest = psd::kRecordChannelLengths[3] + 4;
    wide.insert(wide.end(), record + rest, record + size);
    return wide;
}

void PutRowCount(std::uint8_t* at, std::uint32_t count, DocumentFormat format) {
    if (FieldsOf(format).RowCountBytes == 4)
        PutU32(at, count);
    else
        PutU16(at, count);
}

std::uint32_t EncodedRowLength(std::int32_t width) {
    const auto fullPackets = static_cast<std::uint32_t>(width / 64);
    const auto tail = static_cast<std::uint32_t>(width % 64);
    return 65 * fullPackets + (tail > 0 ? tail + 1 : 0);
}

std::uint64_t ChannelDataLength(std::int32_t width, std::int32_t height, DocumentFormat format) {
    const auto rows = static_cast<std::uint64_t>(height);
    return 2 + FieldsOf(format).RowCountBytes * rows + std::uint64_t{EncodedRowLength(width)} * rows;
}

void CheckLayerCount(std::int32_t layers) {
    if (layers > kMaxLayers)
        throw EInvalidImage(std::to_string(layers) + " object IDs: a PSD holds at most 8,000 layers");
}

void CheckFileSize(std::int32_t width, std::int32_t height, std::int32_t layers, std::uint64_t size, std::uint64_t layersThatFit) {
    if (size >= kPsdFileLimit)
        throw EInvalidImage("Image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels with " +
                            std::to_string(layers) + " layers is too large for a PSD file: it needs " + std::to_string(size) +
                            " bytes, the limit is " + std::to_string(kPsdFileLimit) + " (2 GB); " + std::to_string(layersThatFit) +
                            " of its layers would fit");
}

PsdBlocks::PsdBlocks() {
    BlockEmitter header(PsdHeaderBlock.data());
    header.Text("8BPS").U16(1).Zeros(6)              // signature, version, reserved
        .U16(4).U32(0).U32(0)                        // channels, height, width
        .U16(8).U16(3)                               // 8 bits per channel, RGB
        .U32(0)                                      // no colour-mode data
        .U32(0)                                      // image-resource section length
        .Text("8BIM").U16(0x0404).U16(0).U32(20)     // IPTC-NAA record
        .Bytes({0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02})
        .Bytes({0x1C, 0x02, 0x37, 0x00, 0x08}).Text("19990909")
        .Text("8BIM").U16(0x03ED).U16(0).U32(16)     // resolution: 72 pixels per inch both ways
        .U32(0x00480000).U16(1).U16(1)
        .U32(0x00480000).U16(1).U16(1)
        .Text("8BIM").U16(0x0400).U16(0).U32(2)      // layer state: the target layer
        .U16(0)
        .Text("8BIM").U16(0x0402).U16(0).U32(0);     // layer groups; the data follow the block
    assert(header.Cursor() == PsdHeaderBlock.data() + PsdHeaderBlock.size());

    BlockEmitter first(PsdFirstLayerBlock.data());
    first.Text("8BIM").U16(0x03EE).U16(0).U32(6)     // alpha channel names
        .Bytes({5}).Text("alpha")
        .U32(0).U32(0).U16(0);                       // layer-and-mask length, layer info length, count
    EmitLayerRecord(first, "Background");
    assert(first.Cursor() == PsdFirstLayerBlock.data() + PsdFirstLayerBlock.size());

    BlockEmitter object(PsdObjectLayerBlock.data());
    EmitLayerRecord(object, "Object0000");
    assert(object.Cursor() == PsdObjectLayerBlock.data() + PsdObjectLayerBlock.size());
}

std::vector<std::uint8_t> NamedLayerRecord(const std::string& name, std::span<const std::uint8_t> moreBlocks) {
    // The record's own name, all that readers without the Unicode block see, is the name in
    // Windows-1252 with one `_` for each character (or stray byte) the code page lacks; the
    // Unicode block carries all of it.
    std::string legacy;
    for (std::size_t i = 0; i < name.size() && legacy.size() < 255;) {
        const std::size_t length = Utf8SequenceLength(name, i);
        const std::optional<std::uint8_t> byte =
            length == 0 ? std::nullopt : ToWindows1252(Utf8CodePoint(name, i, length));
        legacy += byte ? static_cast<char>(*byte) : '_';
        i += length == 0 ? 1 : length;
    }
    const std::u16string unicode = Utf16(name);
    const std::size_t nameBytes = (1 + legacy.size() + 3) / 4 * 4;
    const std::size_t unicodeBytes = 4 + 2 * unicode.size();
    const std::size_t luniBytes = 12 + unicodeBytes + moreBlocks.size();
    std::vector<std::uint8_t> record(psd::kLayerRecordSize - 12 + nameBytes + luniBytes);
    BlockEmitter out(record.data());
    EmitLayerRecordStart(out, static_cast<std::uint32_t>(kMaskAndRanges + nameBytes + luniBytes));
    out.Bytes({static_cast<std::uint8_t>(legacy.size())}).Text(legacy).Zeros(nameBytes - 1 - legacy.size());
    out.Text("8BIM").Text("luni").U32(static_cast<std::uint32_t>(unicodeBytes)).U32(static_cast<std::uint32_t>(unicode.size()));
    for (const char16_t unit : unicode) out.U16(unit);
    std::copy(moreBlocks.begin(), moreBlocks.end(), record.end() - static_cast<std::ptrdiff_t>(moreBlocks.size()));
    assert(out.Cursor() + moreBlocks.size() == record.data() + record.size());
    return record;
}

std::vector<std::uint8_t> GroupRecord(GroupRecordKind kind, const std::string& name) {
    const bool folder = kind == GroupRecordKind::Folder;
    // The section divider setting: its type, and for a folder the group's blend mode.
    std::uint8_t section[24];
    BlockEmitter block(section);
    block.Text("8BIM").Text("lsct").U32(folder ? 12 : 4).U32(folder ? 1 : 3);
    if (folder) block.Text("8BIM").Text("pass");
    const auto length = static_cast<std::size_t>(block.Cursor() - section);
    std::vector<std::uint8_t> record = NamedLayerRecord(folder ? name : "</Layer group>", {section, length});
    PatchLayerRecord(record.data(), {}, {kEmptyChannelLength, kEmptyChannelLength, kEmptyChannelLength, kEmptyChannelLength});
    if (folder) std::memcpy(&record[psd::kRecordBlendMode], "pass", 4);
    if (!folder) record[psd::kRecordFlags] |= psd::kHiddenFlag;
    return record;
}

namespace {

// An image resource: signature, ID, empty name, data length, data padded to an even length.
void AppendResource(std::vector<std::uint8_t>& out, std::uint16_t id, std::span<const std::uint8_t> data) {
    std::uint8_t head[12];
    BlockEmitter(head).Text("8BIM").U16(id).U16(0).U32(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) out.push_back(0);
}

// Unicode strings as resources hold them: each a 32-bit count of UTF-16 units, then the units.
std::vector<std::uint8_t> UnicodeStrings(std::initializer_list<std::u16string_view> texts) {
    std::vector<std::uint8_t> bytes;
    for (const std::u16string_view text : texts) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 4 + 2 * text.size());
        BlockEmitter out(bytes.data() + at);
        out.U32(static_cast<std::uint32_t>(text.size()));
        for (const char16_t unit : text) out.U16(unit);
    }
    return bytes;
}

constexpr std::uint8_t kDepthName[] = {5, 'D', 'e', 'p', 't', 'h'};  // 0x03EE's second name
// 0x041D: a 32-bit identifier for each channel after the colour, in order: 0 marks the
// transparency, which readers that find none take to be the last channel (psd-tools); 1 the depth.
constexpr std::uint8_t kAlphaIdentifiers[] = {0, 0, 0, 0, 0, 0, 0, 1};

}  // namespace

void PsdBlocks::PatchBlocks(const DocumentShape& shape, std::uint64_t layerInfoLength) {
    const auto n = static_cast<std::uint32_t>(shape.Records);
    records_ = shape.Records;
    // Rows are encoded as bytes, so 16-bit rows are rows twice as wide.
    const std::int32_t rowBytes = shape.Width * shape.SampleBytes;
    const std::uint64_t u = ChannelDataLength(rowBytes, shape.Height, shape.Format);

    ResourceTail.clear();
    if (shape.DepthChannel) {
        ResourceTail.assign(std::begin(kDepthName), std::end(kDepthName));
        AppendResource(ResourceTail, 0x0415, UnicodeStrings({u"alpha", u"Depth"}));
        AppendResource(ResourceTail, 0x041D, kAlphaIdentifiers);
    }
    AppendResource(ResourceTail, 0x040F, shape.LinearLight ? LinearSrgbProfile() : SrgbProfile());
    // The fixed resources before the layer group IDs, those IDs, 0x03EE, then the closing ones.
    const std::size_t fixedResources = psd::kHeaderBlockSize - (psd::kResourceSectionLength + 4) + psd::kLayerMaskSectionLength;

    PutU16(&PsdHeaderBlock[psd::kVersionField], FieldsOf(shape.Format).Version);
    PutU16(&PsdHeaderBlock[psd::kChannelsField], shape.DepthChannel ? 5 : 4);
    PutU32(&PsdHeaderBlock[psd::kHeightField], static_cast<std::uint32_t>(shape.Height));
    PutU32(&PsdHeaderBlock[psd::kWidthField], static_cast<std::uint32_t>(shape.Width));
    PutU16(&PsdHeaderBlock[psd::kDepthField], static_cast<std::uint32_t>(8 * shape.SampleBytes));
    PutU16(&PsdHeaderBlock[psd::kTargetLayerField], static_cast<std::uint32_t>(shape.TargetLayer));
    PutU32(&PsdHeaderBlock[psd::kResourceSectionLength],
           static_cast<std::uint32_t>(fixedResources + 2 * std::size_t{n} + ResourceTail.size()));
    PutU32(&PsdHeaderBlock[psd::kLayerGroupDataSize], 2 * n);

    PutU32(&PsdFirstLayerBlock[psd::kAlphaNamesLength], shape.DepthChannel ? 6 + sizeof kDepthName : 6);
    sectionLengths_.assign(2 * FieldsOf(shape.Format).LengthBytes, 0);
    PatchLayerSectionLengths(sectionLengths_.data(), layerInfoLength, shape.Format);
    // A negative count tells readers that the merged image's fourth channel is its transparency;
    // those that show only the merged image then show the picture with its matte.
    PutU16(&PsdFirstLayerBlock[psd::kLayerCountField], static_cast<std::uint16_t>(-shape.Records));
    const LayerBounds canvas{0, 0, shape.Height, shape.Width};
    // The fixed records as a PSD has them; a PSB's writer takes them through RecordInFormat.
    const auto psdLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(u, UINT32_MAX));
    PatchLayerRecord(&PsdFirstLayerBlock[psd::kFirstLayerRecord], canvas, {psdLength, psdLength, psdLength, psdLength});
    PatchLayerRecord(PsdObjectLayerBlock.data(), canvas, {psdLength, psdLength, psdLength, psdLength});
}

std::size_t PsdBlocks::OpeningSize() const {
    return psd::kHeaderBlockSize + 2 * static_cast<std::size_t>(records_) + psd::kFirstLayerRecord + ResourceTail.size() -
           8 + sectionLengths_.size();
}

std::vector<std::uint8_t> PsdBlocks::OpeningBytes() const {
    std::vector<std::uint8_t> bytes(PsdHeaderBlock.begin(), PsdHeaderBlock.end());
    bytes.resize(bytes.size() + 2 * static_cast<std::size_t>(records_), 0);
    bytes.insert(bytes.end(), PsdFirstLayerBlock.begin(), PsdFirstLayerBlock.begin() + psd::kLayerMaskSectionLength);
    bytes.insert(bytes.end(), ResourceTail.begin(), ResourceTail.end());
    bytes.insert(bytes.end(), sectionLengths_.begin(), sectionLengths_.end());
    bytes.insert(bytes.end(), PsdFirstLayerBlock.begin() + psd::kLayerCountField, PsdFirstLayerBlock.begin() + psd::kFirstLayerRecord);
    return bytes;
}

void PsdBlocks::SetLayerNameDigits(int id) {
    const int count = id >= 10000 ? 5 : 4;
    PsdObjectLayerBlock[psd::kRecordNameLength] = static_cast<std::uint8_t>(6 + count);
    std::uint8_t* digits = &PsdObjectLayerBlock[psd::kRecordNameDigits];
    for (int i = count - 1; i >= 0; --i, id /= 10) digits[i] = static_cast<std::uint8_t>('0' + id % 10);
    if (count == 4) digits[4] = 0;
}

}  // namespace tessary
