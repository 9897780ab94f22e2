#include "channel_plan.h"

#include "node_names.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary {

namespace {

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

// --- Values: each writes the held columns of one image row from the row's decoded bytes.

const std::uint8_t* Source(const RowView& row, const ValueStep& step, int plane) { return row.Bytes[step.From[plane]] + row.Skip; }

void Put(const RowView& row, int slot, std::int32_t x, std::uint16_t value) {
    row.High[slot][x] = static_cast<std::uint8_t>(value >> 8);
    if (row.Low[slot]) row.Low[slot][x] = static_cast<std::uint8_t>(value);
}

// 8 bits: in place already, unless cropped; 16 bits are v x 257, whose low byte is v.
void KeepEight(const RowView& row, const ValueStep& step) {
    const std::uint8_t* from = Source(row, step, 0);
    const auto count = static_cast<std::size_t>(row.Count);
    if (from != row.High[step.Slot]) std::memcpy(row.High[step.Slot], from, count);
    if (row.Low[step.Slot]) std::memcpy(row.Low[step.Slot], row.High[step.Slot], count);
}

void WidenTen(const RowView& row, const ValueStep& step) {
    const std::uint8_t *high = Source(row, step, 0), *low = Source(row, step, 1);
    for (std::int32_t x = 0; x < row.Count; ++x)
        Put(row, step.Slot, x, static_cast<std::uint16_t>(((((high[x] & 0x03U) << 8) | low[x]) * 65535U + 511U) / 1023U));
}

void WidenSixteen(const RowView& row, const ValueStep& step) {
    const std::uint8_t *high = Source(row, step, 0), *low = Source(row, step, 1);
    const auto count = static_cast<std::size_t>(row.Count);
    std::memcpy(row.High[step.Slot], high, count);
    if (row.Low[step.Slot]) std::memcpy(row.Low[step.Slot], low, count);
}

// 65535 / (2^32 - 1) is 1 / 65537.
void NarrowThirtyTwo(const RowView& row, const ValueStep& step) {
    const std::uint8_t *b0 = Source(row, step, 0), *b1 = Source(row, step, 1), *b2 = Source(row, step, 2),
                       *b3 = Source(row, step, 3);
    for (std::int32_t x = 0; x < row.Count; ++x) {
        const std::uint64_t value = (std::uint64_t{b0[x]} << 24) | (std::uint64_t{b1[x]} << 16) | (std::uint64_t{b2[x]} << 8) | b3[x];
        Put(row, step.Slot, x, static_cast<std::uint16_t>((value + 32768) / 65537));
    }
}

// 16-bit colour from float, as 3ds Max makes it: clamped to 0..1, times 65535, rounded.
template <bool LittleEndian>
void FromFloat(const RowView& row, const ValueStep& step) {
    const std::uint8_t* bytes = row.Bytes[step.From[0]] + 4 * static_cast<std::size_t>(row.Skip);
    for (std::int32_t x = 0; x < row.Count; ++x, bytes += 4) {
        const std::uint32_t bits = LittleEndian ? (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                                                      (std::uint32_t{bytes[1]} << 8) | bytes[0]
                                                : (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                                      (std::uint32_t{bytes[2]} << 8) | bytes[3];
        float value;
        std::memcpy(&value, &bits, sizeof value);
        const float clamped = std::isnan(value) ? 0.0F : std::clamp(value, 0.0F, 1.0F);
        Put(row, step.Slot, x, static_cast<std::uint16_t>(std::lround(clamped * 65535.0F)));
    }
}

// One colour channel is grey: green and blue repeat it.
void CopyGrey(const RowView& row, const ValueStep& step) {
    const auto count = static_cast<std::size_t>(row.Count);
    std::memcpy(row.High[step.Slot], row.High[kRedRow], count);
    if (row.Low[step.Slot]) std::memcpy(row.Low[step.Slot], row.Low[kRedRow], count);
}

// Two colour channels are red and green, with no blue.
void ClearColour(const RowView& row, const ValueStep& step) {
    const auto count = static_cast<std::size_t>(row.Count);
    std::memset(row.High[step.Slot], 0, count);
    if (row.Low[step.Slot]) std::memset(row.Low[step.Slot], 0, count);
}

// Without a matte every pixel the file holds is opaque.
void OpaqueMatte(const RowView& row, const ValueStep& step) {
    const auto count = static_cast<std::size_t>(row.Count);
    std::memset(row.High[step.Slot], 255, count);
    if (row.Low[step.Slot]) std::memset(row.Low[step.Slot], 255, count);
}

void IdsOfOneByte(const RowView& row, const ValueStep& step) {
    const std::uint8_t* low = Source(row, step, 0);
    for (std::int32_t x = 0; x < row.Count; ++x) row.Ids[x] = low[x];
}

template <bool Nodes>
void IdsOfTwoBytes(const RowView& row, const ValueStep& step) {
    const std::uint8_t *high = Source(row, step, 0), *low = Source(row, step, 1);
    for (std::int32_t x = 0; x < row.Count; ++x) {
        const auto id = static_cast<std::uint16_t>((high[x] << 8) | low[x]);
        row.Ids[x] = Nodes ? LayerOfNode(id) : id;
    }
}

// Without an ID channel every pixel is object 0.
void NoIds(const RowView& row, const ValueStep&) { std::fill_n(row.Ids, row.Count, std::uint16_t{0}); }

void CopyCoverage(const RowView& row, const ValueStep& step) {
    std::memcpy(row.Coverage, Source(row, step, 0), static_cast<std::size_t>(row.Count));
}

// The planes' order, blue, green, red, is read from 3ds Max's writer, not confirmed by a file.
void CopyBehind(const RowView& row, const ValueStep& step) {
    for (int plane = 0; plane < 3; ++plane)
        std::memcpy(row.Behind[2 - plane], Source(row, step, plane), static_cast<std::size_t>(row.Count));
}

// Z: a big-endian float in four planes, most significant byte first.
void AssembleDepth(const RowView& row, const ValueStep& step) {
    const std::uint8_t *b0 = Source(row, step, 0), *b1 = Source(row, step, 1), *b2 = Source(row, step, 2),
                       *b3 = Source(row, step, 3);
    for (std::int32_t x = 0; x < row.Count; ++x) {
        const std::uint32_t bits = (std::uint32_t{b0[x]} << 24) | (std::uint32_t{b1[x]} << 16) | (std::uint32_t{b2[x]} << 8) | b3[x];
        std::memcpy(&row.Depth[x], &bits, sizeof(float));
    }
}

void CopyMaterials(const RowView& row, const ValueStep& step) {
    std::memcpy(row.Materials, Source(row, step, 0), static_cast<std::size_t>(row.Count));
}

using ValueFunction = void (*)(const RowView&, const ValueStep&);

// The value step of an extra channel the request keeps, or null.
ValueFunction ExtraValue(const RlaChannel& channel, const ExtraChannelRequest& extras) {
    if (!channel.OwnRecords) return nullptr;
    if (extras.Edges && channel.Name == "C") return CopyCoverage;
    if (extras.Edges && channel.Name == "B") return CopyBehind;
    if (extras.Depth && channel.Name == "Z") return AssembleDepth;
    if (extras.Materials && channel.Name == "E") return CopyMaterials;
    return nullptr;
}

ValueFunction ColourConversion(const RlaChannel& channel) {
    if (channel.Float) return channel.LittleEndian ? FromFloat<true> : FromFloat<false>;
    switch (channel.Bits) {
    case 8: return KeepEight;
    case 10: return WidenTen;
    case 16: return WidenSixteen;
    default: return NarrowThirtyTwo;
    }
}

// Files the six-block reading always read (the format mark, six one-byte records) keep its rules.
bool IsSixBlocks(const RlaLayout& layout) {
    int records = 0;
    for (const RlaChannel& channel : layout.Channels) {
        if (channel.Float || (!channel.OwnRecords && channel.Planes != 1)) return false;
        records += channel.OwnRecords ? channel.Planes : 1;
    }
    return records == 6 && layout.Colour == 3 && layout.Matte == 3;
}

// Every record decoded, each into the field of the six-block reading; the IDs come from the
// records of the ID channel, whichever it is (the last two hold a two-byte ID's bytes, or two
// aux channels of one byte).
ChannelPlan SixBlockPlan(const RlaLayout& layout, bool inPlace, bool picture) {
    ChannelPlan plan;
    inPlace = inPlace && picture;
    plan.InPlace = inPlace;
    plan.SixBlockRules = true;
    const auto into = [&](int block) { return inPlace ? static_cast<std::uint8_t>(block) : plan.RowBuffers++; };
    std::array<std::uint8_t, kFirstSpareRow> rows{};
    for (int block = 0; block < kFirstSpareRow; ++block) {
        rows[block] = into(block);
        plan.Records.push_back({RecordStep::Kind::RunLength, 1, {rows[block]}});
    }
    if (picture)
        for (int slot = kRedRow; slot <= kMatteRow; ++slot) plan.Values.push_back({KeepEight, {rows[slot]}, static_cast<std::uint8_t>(slot)});
    if (layout.Id < 0) {
        plan.Values.push_back({NoIds, {}, 0});
        return plan;
    }
    std::size_t first = 0;  // the ID channel's first record
    for (int c = 0; c < layout.Id; ++c) first += static_cast<std::size_t>(layout.Channels[static_cast<std::size_t>(c)].Planes);
    if (layout.Channels[static_cast<std::size_t>(layout.Id)].Planes == 1)
        plan.Values.push_back({IdsOfOneByte, {rows[first]}, 0});
    else
        plan.Values.push_back({layout.IdIsNode ? IdsOfTwoBytes<true> : IdsOfTwoBytes<false>, {rows[first], rows[first + 1]}, 0});
    return plan;
}
}  // namespace

ChannelPlan MakeChannelPlan(const RlaLayout& layout, const FrameGeometry& frame, const ExtraChannelRequest& extras) {
    if (layout.FormatMark && IsSixBlocks(layout)) return SixBlockPlan(layout, frame.ColumnsInside(), extras.Picture);
    ChannelPlan plan;
    plan.InPlace = frame.ColumnsInside() && extras.Picture;
    const auto spare = [&plan] { return plan.RowBuffers++; };
    for (std::size_t c = 0; c < layout.Channels.size(); ++c) {
        const RlaChannel& channel = layout.Channels[c];
        const int index = static_cast<int>(c);
        const bool colour = index < layout.Colour;
        const bool kept = index == layout.Id || (extras.Picture && (colour || index == layout.Matte)) ||
                          (extras.Matte && index == layout.Matte);
        const int records = channel.OwnRecords ? channel.Planes : 1;
        for (int r = 0; r < records; ++r) plan.RecordNames.push_back(RecordName(channel, r));

        ValueStep value;
        if (kept) {
            const int slot = colour ? kRedRow + index : kMatteRow;
            value.Slot = static_cast<std::uint8_t>(slot);
            if (index == layout.Id)
                value.Run = channel.Planes == 1 ? IdsOfOneByte : layout.IdIsNode ? IdsOfTwoBytes<true> : IdsOfTwoBytes<false>;
            else
                value.Run = ColourConversion(channel);
            const bool inPlace = plan.InPlace && index != layout.Id && !channel.Float && channel.Planes == 1;
            for (int p = 0; p < (channel.Float ? 1 : channel.Planes); ++p)
                value.From[p] = inPlace ? static_cast<std::uint8_t>(slot) : spare();
            plan.Deep = plan.Deep || (index != layout.Id && (channel.Float || channel.Bits > 8));
        }
        const ValueFunction extra = ExtraValue(channel, extras);
        if (extra && !kept) {
            // Decoded into spare rows for its own value step alone.
            ValueStep step{extra, {}, 0};
            for (int p = 0; p < channel.Planes; ++p) {
                step.From[p] = spare();
                plan.Records.push_back({RecordStep::Kind::RunLength, 1, {step.From[p]}});
            }
            plan.Values.push_back(step);
        } else if (!kept) {
            // Stepped over by its length: nothing of it is decoded.
            for (int r = 0; r < records; ++r) plan.Records.push_back({RecordStep::Kind::Skip, 0, {}});
        } else if (channel.Float) {
            plan.Records.push_back({RecordStep::Kind::Floats, 1, {value.From[0]}});
        } else if (channel.OwnRecords) {
            for (int p = 0; p < channel.Planes; ++p) plan.Records.push_back({RecordStep::Kind::RunLength, 1, {value.From[p]}});
        } else {
            plan.Records.push_back({RecordStep::Kind::RunLength, static_cast<std::uint8_t>(channel.Planes), value.From});
        }
        if (kept) plan.Values.push_back(value);
        if (kept && extra) plan.Values.push_back({extra, value.From, 0});  // material IDs that are the object IDs too
    }
    // Missing colour and matte are part of the plan too.
    if (extras.Picture && layout.Colour == 1) {
        plan.Values.push_back({CopyGrey, {}, kGreenRow});
        plan.Values.push_back({CopyGrey, {}, kBlueRow});
    }
    if (extras.Picture && layout.Colour == 2) plan.Values.push_back({ClearColour, {}, kBlueRow});
    if ((extras.Picture || extras.Matte) && layout.Matte < 0) plan.Values.push_back({OpaqueMatte, {}, kMatteRow});
    if (layout.Id < 0) plan.Values.push_back({NoIds, {}, 0});
    return plan;
}

}  // namespace tessary
