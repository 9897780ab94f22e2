#include "converter.h"

#include <cstring>

namespace tessary {

namespace {

// What a share holds in 16 bits: channel 0 transparency, then colour.
std::uint16_t ShareValue(const LayerShare& share, int channel) {
    return channel == 0 ? share.Alpha : share.Colour[channel - 1];
}

std::uint8_t EightBits(std::uint16_t value) { return static_cast<std::uint8_t>((value * 255U + 32767U) / 65535U); }

// Calls put(x, value) with the straight colour of `channel` (1 to 3) at each pixel of object `id`
// in columns `left` to `right` - 1 of `row` where it differs from the picture, x counted from
// `left`.
template <typename Put>
void ForEachStraightPixel(const ConversionState& s, std::uint16_t id, std::int32_t row, std::int32_t left, std::int32_t right,
                          int channel, Put put) {
    if (!s.StraightKept || channel == 0) return;
    const std::uint16_t* ids = s.IdRow(row);
    for (const StraightPixels::Pixel& pixel : s.Straight.Row(row, left, right))
        if (ids[pixel.Column] == id) put(static_cast<std::size_t>(pixel.Column - left), pixel.Colour[channel - 1]);
}

}  // namespace

LayerSelection Converter::BuildLayer(std::uint16_t id) const {
    return {id, id == 0 && BackgroundForced()};
}

ObjectBox Converter::LayerBox(const LayerSelection& layer) const {
    if (layer.Forced) return {0, 0, State.Height(), State.Width()};
    return State.Boxes[layer.Id];
}

// Rows outside the box of the layer's object hold none of its pixels.
bool Converter::LayerRowIsEmpty(const LayerSelection& layer, std::int32_t row) const {
    const ObjectBox& box = State.Boxes[layer.Id];
    return !layer.Forced && (row < box.Top || row >= box.Bottom);
}

void Converter::BuildLayerRow(const LayerSelection& layer, std::int32_t row, int channel, std::uint8_t* out,
                              std::int32_t left, std::int32_t right) const {
    const ConversionState& s = State;
    const std::size_t columns = static_cast<std::size_t>(right - left);
    if (layer.Forced && channel == 0) {
        std::memset(out, 255, columns);
        return;
    }
    if (layer.Forced) return ForcedBackgroundRow(row, channel, out, left, right);
    const std::uint8_t* source = s.PlaneRow(channel == 0 ? kMatteSlot : kRedSlot + channel - 1, row) + left;
    // A pixel of another object is transparent black; one of this object keeps its colour even
    // where its matte is 0.
    const std::uint16_t* __restrict ids = s.IdRow(row) + left;
    const std::uint8_t* __restrict from = source;
    std::uint8_t* __restrict to = out;
    const std::uint16_t id = layer.Id;
    // A mask rather than a branch, so that the loop runs on whole vectors.
    for (std::size_t x = 0; x < columns; ++x) to[x] = from[x] & static_cast<std::uint8_t>(-(ids[x] == id));
    ForEachStraightPixel(s, id, row, left, right, channel, [&](std::size_t x, std::uint16_t colour) { out[x] = static_cast<std::uint8_t>(colour >> 8); });
    const auto rowStart = static_cast<std::uint32_t>(s.RowOffset(row));
    s.Shares.ForEach(id, rowStart + static_cast<std::uint32_t>(left), rowStart + static_cast<std::uint32_t>(right),
                     [&](const LayerShare& share) { out[share.Index - rowStart - left] = EightBits(ShareValue(share, channel)); });
}

void Converter::BuildLayerRow16(const LayerSelection& layer, std::int32_t row, int channel, std::uint8_t* out,
                                std::int32_t left, std::int32_t right) const {
    const ConversionState& s = State;
    const auto columns = static_cast<std::size_t>(right - left);
    const int slot = channel == 0 ? kMatteSlot : kRedSlot + channel - 1;
    if (layer.Forced && channel == 0) {
        std::memset(out, 255, 2 * columns);
        return;
    }
    if (layer.Forced) return ForcedBackgroundRow16(row, channel, out, left, right);
    const std::uint8_t* high = s.PlaneRow(slot, row) + left;
    const std::uint8_t* low = s.LowRow(slot, row) + left;
    // As in the 8-bit rows: a mask rather than a branch.
    const std::uint16_t* ids = s.IdRow(row) + left;
    const std::uint16_t id = layer.Id;
    for (std::size_t x = 0; x < columns; ++x) {
        const auto mask = static_cast<std::uint8_t>(-(ids[x] == id));
        out[2 * x] = high[x] & mask;
        out[2 * x + 1] = low[x] & mask;
    }
    ForEachStraightPixel(s, id, row, left, right, channel, [&](std::size_t x, std::uint16_t colour) {
        out[2 * x] = static_cast<std::uint8_t>(colour >> 8);
        out[2 * x + 1] = static_cast<std::uint8_t>(colour);
    });
    const auto rowStart = static_cast<std::uint32_t>(s.RowOffset(row));
    const auto first = rowStart + static_cast<std::uint32_t>(left);
    s.Shares.ForEach(id, first, rowStart + static_cast<std::uint32_t>(right), [&](const LayerShare& share) {
        const std::uint16_t value = ShareValue(share, channel);
        out[2 * (share.Index - first)] = static_cast<std::uint8_t>(value >> 8);
        out[2 * (share.Index - first) + 1] = static_cast<std::uint8_t>(value);
    });
}

}  // namespace tessary
