#include "converter.h"

#include <cstring>
#include <vector>

namespace tessary {

void Converter::BuildLayer() {
    // The forced background is the whole picture, opaque, on the layer of object 0.
    State.ForcedLayer = Link.CheckBox1Checked() && State.CurrentId == 0;
}

// Rows outside the box of the layer's object hold none of its pixels.
bool Converter::LayerRowIsEmpty(std::int32_t row) const {
    const ObjectBox& box = State.Boxes[static_cast<std::size_t>(State.CurrentId)];
    return !State.ForcedLayer && (row < box.Top || row >= box.Bottom);
}

void Converter::BuildLayerRow(std::int32_t row, int channel, std::uint8_t* out, std::int32_t left,
                              std::int32_t right) const {
    const ConversionState& s = State;
    const std::size_t columns = static_cast<std::size_t>(right - left);
    const std::uint8_t* source = s.PlaneRow(channel == 0 ? kMatteSlot : kRedSlot + channel - 1, row) + left;
    if (s.ForcedLayer) {
        if (channel == 0)
            std::memset(out, 255, columns);
        else
            std::memcpy(out, source, columns);
        return;
    }
    // A pixel of another object is transparent black; one of this object keeps its colour even
    // where its matte is 0.
    const std::uint16_t* __restrict ids = s.IdRow(row) + left;
    const std::uint8_t* __restrict from = source;
    std::uint8_t* __restrict to = out;
    const auto id = static_cast<std::uint16_t>(s.CurrentId);
    // A mask rather than a branch, so that the loop runs on whole vectors.
    for (std::size_t x = 0; x < columns; ++x) to[x] = from[x] & static_cast<std::uint8_t>(-(ids[x] == id));
}

}  // namespace tessary

namespace tessary {

namespace {
// Two big-endian bytes a pixel from a high and a low plane, masked where `keep` is 0.
void Interleave(const std::uint8_t* high, const std::uint8_t* low, const std::uint8_t* keep, std::uint8_t* out,
                std::size_t columns) {
    for (std::size_t x = 0; x < columns; ++x) {
        const std::uint8_t mask = keep ? keep[x] : 0xFF;
        out[2 * x] = high[x] & mask;
        out[2 * x + 1] = low[x] & mask;
    }
}
}  // namespace

void Converter::BuildLayerRow16(std::int32_t row, int channel, std::uint8_t* out) const {
    const ConversionState& s = State;
    const auto columns = static_cast<std::size_t>(s.Width());
    const int slot = channel == 0 ? kMatteSlot : kRedSlot + channel - 1;
    if (s.ForcedLayer && channel == 0) {
        std::memset(out, 255, 2 * columns);
        return;
    }
    std::vector<std::uint8_t> keep;
    if (!s.ForcedLayer) {
        keep.resize(columns);
        const std::uint16_t* ids = s.IdRow(row);
        for (std::size_t x = 0; x < columns; ++x) keep[x] = ids[x] == s.CurrentId ? 0xFF : 0x00;
    }
    Interleave(s.PlaneRow(slot, row), s.LowRow(slot, row), keep.empty() ? nullptr : keep.data(), out, columns);
}

void Converter::MergedRow16(std::int32_t row, std::uint8_t* out) const {
    Interleave(State.PlaneRow(kMatteSlot, row), State.LowRow(kMatteSlot, row), nullptr, out,
               static_cast<std::size_t>(State.Width()));
}

}  // namespace tessary
