#include "converter.h"
#include "image_limits.h"
#include "progress.h"
#include "rla_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tessary {

namespace {

constexpr int kMostPlanes = 8;

// "object ID high byte", "depth byte 3", "red": a record as a message names it.
std::string RecordName(const RlaChannel& channel, int plane) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"Z", "depth"}, {"E", "material effects ID"}, {"O", "object ID"}, {"U", "UV coordinates"}, {"N", "normal"},
        {"R", "non-clamped colour"}, {"C", "coverage"}, {"B", "background colour"}, {"I", "node render ID"},
        {"G", "colour"}, {"T", "transparency"}, {"V", "velocity"}, {"W", "sub-pixel weight"}, {"M", "sub-pixel mask"}};
    std::string name = channel.Name;
    for (const auto& [letter, words] : kNames)
        if (channel.OwnRecords && channel.Name == letter) name = words;
    if (!channel.OwnRecords || channel.Planes == 1) return name;
    if (channel.Planes == 2) return name + (plane == 0 ? " high byte" : " low byte");
    return name + " byte " + std::to_string(plane + 1);
}

// 16-bit colour from float, as 3ds Max makes it; its 8-bit colour is the high byte.
std::uint16_t SixteenFromFloat(float value) {
    const float clamped = std::isnan(value) ? 0.0F : std::clamp(value, 0.0F, 1.0F);
    return static_cast<std::uint16_t>(std::lround(clamped * 65535.0F));
}

float FloatAt(const std::uint8_t* bytes, bool littleEndian) {
    const std::uint32_t bits = littleEndian ? (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                                                  (std::uint32_t{bytes[1]} << 8) | bytes[0]
                                            : (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                                  (std::uint32_t{bytes[2]} << 8) | bytes[3];
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The 16-bit value of pixel x of an integer channel decoded into byte planes: 10 and 32-bit
// values scaled, rounded.
std::uint16_t Sixteen(const RlaChannel& channel, std::uint8_t* const* planes, std::int32_t x) {
    switch (channel.Bits) {
    case 8: return static_cast<std::uint16_t>(planes[0][x] * 257U);
    case 10: return static_cast<std::uint16_t>(((((planes[0][x] & 0x03U) << 8) | planes[1][x]) * 65535U + 511U) / 1023U);
    case 16: return static_cast<std::uint16_t>((planes[0][x] << 8) | planes[1][x]);
    default: {  // 32 bits: 65535 / (2^32 - 1) is 1 / 65537
        const std::uint64_t value = (std::uint64_t{planes[0][x]} << 24) | (std::uint64_t{planes[1][x]} << 16) |
                                    (std::uint64_t{planes[2][x]} << 8) | planes[3][x];
        return static_cast<std::uint16_t>((value + 32768) / 65537);
    }
    }
}

// Three colour channels, a matte and two one-byte records more (two aux channels, or 3ds Max's
// object ID): the rows the six-block reading was made for.
bool IsSixBlocks(const RlaLayout& layout) {
    int records = 0;
    for (const RlaChannel& channel : layout.Channels) {
        if (channel.Float || (!channel.OwnRecords && channel.Planes != 1)) return false;
        records += channel.OwnRecords ? channel.Planes : 1;
    }
    return records == 6 && layout.Colour == 3 && layout.Matte == 3;
}

}  // namespace

void Converter::DecodeLayout(const RlaLayout& layout) {
    ConversionState& s = State;
    if (!layout.UnknownLetters.empty())
        throw EInvalidImage("Damaged RLA file: the header names 3ds Max channels this reader does not know (" +
                            layout.UnknownLetters + "), so its rows cannot be read");
    const std::int64_t width = layout.Full.Width();
    const std::int64_t height = layout.Full.Height();
    CheckImageSize(width, height);
    const std::int32_t activeHeight = layout.Active.Height();
    const std::size_t fileSize = s.FileBuffer.Size();
    if ((fileSize - rla::kRowOffsetTable) / 4 < static_cast<std::size_t>(activeHeight))
        throw EInvalidImage("Damaged RLA file: the row offset table for " + std::to_string(activeHeight) +
                            " rows runs past the end of the file");

    s.LastColumn = static_cast<std::int32_t>(width - 1);
    s.LastRow = static_cast<std::int32_t>(height - 1);
    s.RowOffsets.EnsureCapacity(static_cast<std::size_t>(activeHeight));
    // Every record of a row, named once for messages.
    recordNames_.clear();
    for (const RlaChannel& channel : layout.Channels)
        for (int plane = 0; plane < (channel.OwnRecords ? channel.Planes : 1); ++plane)
            recordNames_.push_back(RecordName(channel, plane));
    ReadRowTable(activeHeight, 2 * recordNames_.size());
    // Files of six one-byte records are read, and reported, exactly as they always were.
    const bool sixBlocks = IsSixBlocks(layout);
    if (sixBlocks) recordNames_.clear();
    s.SourcePixels.EnsureCapacity(kSourceSlots * s.PixelCount());
    s.ObjectIds.EnsureCapacity(s.PixelCount());
    const bool region = layout.Active != layout.Full;
    // Outside the rows the file holds, every layer is transparent.
    if (s.KeepLowBytes) s.LowBytes.EnsureCapacity((kMatteSlot + 1) * s.PixelCount());
    if (region) std::memset(s.SourcePixels.Data(), 0, kSourceSlots * s.PixelCount());
    if (region && s.KeepLowBytes) std::memset(s.LowBytes.Data(), 0, (kMatteSlot + 1) * s.PixelCount());
    if (region || layout.Id < 0) std::fill_n(s.ObjectIds.Data(), s.PixelCount(), std::uint16_t{0});
    if (layout.Id < 0) s.Warnings.push_back("no object ID channel, one layer");
    if (layout.Matte < 0) std::memset(s.Plane(kMatteSlot), 255, s.PixelCount());
    if (layout.Matte < 0 && s.KeepLowBytes) std::memset(s.LowPlane(kMatteSlot), 255, s.PixelCount());
    s.NodeNames.clear();
    if (layout.NodeNames && layout.IdIsNode) ReadNodeNames(layout, rla::kRowOffsetTable + 4 * static_cast<std::size_t>(activeHeight));

    const std::int32_t firstRow = layout.Full.Top - layout.Active.Top;
    for (s.RowIndex = 0; s.RowIndex < activeHeight; ++s.RowIndex) {
        s.ReadPos = s.RowOffsets[activeHeight - 1 - s.RowIndex];
        DecodeLayoutRow(layout, firstRow + s.RowIndex, sixBlocks);
        s.ProgressStep = activeHeight == 1 ? 100.0 : (100.0 / (activeHeight - 1)) * s.RowIndex;
        Link.SetProgressBar1(RoundProgress(s.ProgressStep));
    }
    Link.SetProgressBar1(0);
    if (region && layout.Id >= 0) {
        // The canvas outside the file's rows joins the layer of the lowest ID, transparent there.
        std::uint16_t lowest = 0xFFFF;
        const std::int32_t left = layout.Active.Left - layout.Full.Left;
        for (std::int32_t row = firstRow; row < firstRow + activeHeight; ++row)
            lowest = std::min(lowest, *std::min_element(s.IdRow(row) + left, s.IdRow(row) + left + layout.Active.Width()));
        for (std::int32_t row = 0; row <= s.LastRow; ++row) {
            std::uint16_t* ids = s.ObjectIds.Data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            const bool inside = row >= firstRow && row < firstRow + activeHeight;
            for (std::int32_t x = 0; x < width; ++x)
                if (!inside || x < left || x >= left + layout.Active.Width()) ids[x] = lowest;
        }
    }
    TakeCensus();
}

// One row of the file: every channel's record in order, the ones not kept walked all the same.
void Converter::DecodeLayoutRow(const RlaLayout& layout, std::int32_t canvasRow, bool sixBlocks) {
    ConversionState& s = State;
    const std::int32_t width = layout.Active.Width();
    const std::size_t at = static_cast<std::size_t>(canvasRow) * static_cast<std::size_t>(s.Width()) +
                           static_cast<std::size_t>(layout.Active.Left - layout.Full.Left);
    Scratch.EnsureCapacity(kMostPlanes * static_cast<std::size_t>(width));
    std::array<std::uint8_t*, kMostPlanes> planes{};
    for (int p = 0; p < kMostPlanes; ++p) planes[p] = Scratch.Data() + static_cast<std::size_t>(p) * width;
    currentRecord_ = 0;

    for (std::size_t c = 0; c < layout.Channels.size(); ++c) {
        const RlaChannel& channel = layout.Channels[c];
        const int index = static_cast<int>(c);
        const int slot = index < layout.Colour ? kRedSlot + index : index == layout.Matte ? kMatteSlot : -1;
        std::uint8_t* const target = slot >= 0 ? s.Plane(slot) + at : nullptr;
        std::uint8_t* const low = slot >= 0 && s.KeepLowBytes ? s.LowPlane(slot) + at : nullptr;
        // The ID's bytes keep the planes of the six-block reading: a high byte (or the channel
        // just before a one-byte ID) as the extra block, the low byte as the object ID block.
        const bool id = index == layout.Id;
        const bool beforeId = !target && index + 1 == layout.Id && channel.Planes == 1 && !channel.OwnRecords &&
                              layout.Channels[c + 1].Planes == 1;
        if (channel.Float) {
            const std::size_t length = static_cast<std::size_t>(ReadShort());
            Need(length);
            const std::uint8_t* floats = s.FileBuffer.Data() + s.ReadPos;
            if (target) {
                if (length < 4 * static_cast<std::size_t>(width))
                    throw EInvalidImage("Damaged RLA file: row " + std::to_string(canvasRow) + ", " +
                                        recordNames_[currentRecord_] + ": " + std::to_string(length) +
                                        " bytes of floats for " + std::to_string(width) + " pixels");
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::uint16_t value = SixteenFromFloat(FloatAt(floats + 4 * x, channel.LittleEndian));
                    target[x] = static_cast<std::uint8_t>(value >> 8);
                    if (low) low[x] = static_cast<std::uint8_t>(value);
                }
            }
            s.ReadPos += length;
            ++currentRecord_;
            continue;
        }
        // The record's stated length must lie inside the file, whatever its packets then do.
        if (!sixBlocks && s.ReadPos + 2 <= s.FileBuffer.Size()) {
            const std::uint8_t* length = s.FileBuffer.Data() + s.ReadPos;
            if (s.FileBuffer.Size() - s.ReadPos - 2 < static_cast<std::size_t>((length[0] << 8) | length[1]))
                RaiseRowPastEnd();
        }
        // A plain 8-bit channel decodes straight into its place.
        std::array<std::uint8_t*, 2> places{target, nullptr};
        if (id && channel.Planes == 1) places = {s.Plane(kObjectIdSlot) + at, nullptr};
        if (id && channel.Planes == 2) places = {s.Plane(kExtraSlot) + at, s.Plane(kObjectIdSlot) + at};
        if (beforeId) places[0] = s.Plane(kExtraSlot) + at;
        const bool direct = places[0] && channel.Planes <= 2 && (channel.Planes == 1 || places[1]);
        std::uint8_t* const* into = direct ? places.data() : planes.data();
        if (channel.OwnRecords) {
            for (int p = 0; p < channel.Planes; ++p, ++currentRecord_) DecodeRecord(&into[p], 1, width);
        } else {
            DecodeRecord(into, channel.Planes, width);
            ++currentRecord_;
        }
        if (target && channel.Planes > 1) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint16_t value = Sixteen(channel, planes.data(), x);
                target[x] = static_cast<std::uint8_t>(value >> 8);
                if (low) low[x] = static_cast<std::uint8_t>(value);
            }
        } else if (low) {
            std::memcpy(low, target, static_cast<std::size_t>(width));  // 8 bits: v x 257
        }
        if (id) {
            std::uint16_t* ids = s.ObjectIds.Data() + at;
            const std::uint8_t* idLow = s.Plane(kObjectIdSlot) + at;
            const std::uint8_t* idHigh = s.Plane(kExtraSlot) + at;
            if (channel.Planes == 1)
                for (std::int32_t x = 0; x < width; ++x) ids[x] = idLow[x];
            else
                for (std::int32_t x = 0; x < width; ++x) ids[x] = static_cast<std::uint16_t>((idHigh[x] << 8) | idLow[x]);
            // No node (0xFFFF) comes first, as the background; the nodes follow in their order.
            if (layout.IdIsNode)
                for (std::int32_t x = 0; x < width; ++x) ids[x] = static_cast<std::uint16_t>(ids[x] + 1);
        }
    }
}

// The node name table that 3ds Max puts between the row table and the first row: a
// little-endian count of names, a count of characters, then the names, each ending in a NUL,
// one byte or two (UTF-16) per character. A table that reads in neither width is left out.
void Converter::ReadNodeNames(const RlaLayout& layout, std::size_t tableEnd) {
    ConversionState& s = State;
    const std::uint8_t* b = s.FileBuffer.Data();
    std::size_t start = tableEnd;
    if (layout.RenderInfo) {  // its version word, when it has one, tells the block's size
        const bool versioned = start + 2 <= s.FileBuffer.Size() && (b[start] | (b[start + 1] << 8)) == 1000;
        start += versioned ? 2 + 260 : 244;
    }
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
               (std::uint32_t{b[at + 3]} << 24);
    };
    const std::size_t end = *std::min_element(s.RowOffsets.Data(), s.RowOffsets.Data() + layout.Active.Height());
    if (start + 8 <= end && end <= s.FileBuffer.Size()) {
        const std::uint32_t count = u32(start);
        const std::uint32_t characters = u32(start + 4);
        for (const std::size_t unit : {std::size_t{1}, std::size_t{2}}) {
            const std::size_t names = start + 8;
            if (characters > (end - names) / unit) continue;
            std::vector<std::string> read;
            std::string name;
            bool valid = true;
            for (std::size_t i = 0; i < characters && valid; ++i) {
                const unsigned code = unit == 1 ? b[names + i] : b[names + 2 * i] | (b[names + 2 * i + 1] << 8);
                if (code == 0) {
                    read.push_back(name);
                    name.clear();
                } else if (code < 0x80) {
                    name += static_cast<char>(code);
                } else if (code < 0x800) {
                    name += static_cast<char>(0xC0 | (code >> 6));
                    name += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0xD800 || code >= 0xE000) {
                    name += static_cast<char>(0xE0 | (code >> 12));
                    name += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    name += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    valid = false;  // a surrogate: no name tables of that kind seen
                }
            }
            if (valid && name.empty() && read.size() == count) {
                s.NodeNames = std::move(read);
                return;
            }
        }
    }
    s.Warnings.push_back("the node name table cannot be read, layers are named by ID");
}

}  // namespace tessary
