#include "converter.h"

#include <cstring>

namespace tessary {

namespace {

// What a share holds in 16 bits: channel 0 transparency, then colour.
std::uint16_t ShareValue(const LayerShare& share, int channel) {
    return channel == 0 ? share.Alpha : share.Colour[channel - 1];
}

std::uint8_t EightBits(std::uint16_t value) { return static_cast<std::uint8_t>((value * 255U + 32767U) / 65535U); }

}  // namespace

LayerSelection Converter::BuildLayer(std::uint16_t id) const {
    return {id, id == 0 && BackgroundForced(), {}};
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
    const std::uint8_t* source = s.PlaneRow(channel == 0 ? kMatteSlot : kRedSlot + channel - 1, row);
    // A pixel of another object is transparent black; one of this object keeps its colour even
    // where its matte is 0, straight where it was divided.
    s.Ids.ForEachRun(row, left, right, [&](std::int32_t start, std::int32_t end, std::uint16_t id) {
        std::uint8_t* to = out + (start - left);
        if (id != layer.Id) return static_cast<void>(std::memset(to, 0, static_cast<std::size_t>(end - start)));
        std::memcpy(to, source + start, static_cast<std::size_t>(end - start));
        if (channel == 0 || !s.StraightKept) return;
        for (const StraightPixels::Pixel& pixel : s.Straight.Row(row, start, end, &layer.Found.Straight))
            out[pixel.Column - left] = static_cast<std::uint8_t>(pixel.Colour[channel - 1] >> 8);
    }, &layer.Found.Run);
    const auto rowStart = static_cast<std::uint32_t>(s.RowOffset(row));
    s.Shares.ForEach(layer.Id, rowStart + static_cast<std::uint32_t>(left), rowStart + static_cast<std::uint32_t>(right),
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
    const std::uint8_t* high = s.PlaneRow(slot, row);
    const std::uint8_t* low = s.LowRow(slot, row);
    const auto put = [&](std::int32_t x, std::uint16_t value) {
        out[2 * (x - left)] = static_cast<std::uint8_t>(value >> 8);
        out[2 * (x - left) + 1] = static_cast<std::uint8_t>(value);
    };
    // As in the 8-bit rows.
    s.Ids.ForEachRun(row, left, right, [&](std::int32_t start, std::int32_t end, std::uint16_t id) {
        if (id != layer.Id) return static_cast<void>(std::memset(out + 2 * (start - left), 0, 2 * static_cast<std::size_t>(end - start)));
        for (std::int32_t x = start; x < end; ++x) {
            out[2 * (x - left)] = high[x];
            out[2 * (x - left) + 1] = low[x];
        }
        if (channel == 0 || !s.StraightKept) return;
        for (const StraightPixels::Pixel& pixel : s.Straight.Row(row, start, end, &layer.Found.Straight))
            put(pixel.Column, pixel.Colour[channel - 1]);
    }, &layer.Found.Run);
    const auto rowStart = static_cast<std::uint32_t>(s.RowOffset(row));
    s.Shares.ForEach(layer.Id, rowStart + static_cast<std::uint32_t>(left), rowStart + static_cast<std::uint32_t>(right),
                     [&](const LayerShare& share) { put(static_cast<std::int32_t>(share.Index - rowStart), ShareValue(share, channel)); });
}

}  // namespace tessary
