#include "converter.h"

#include <algorithm>
#include <cstring>

namespace tessary {

// The forced background covers the canvas opaquely, so the composite is the picture over black.
bool Converter::MergedIsOpaque() const { return BackgroundForced(); }

// Straight layer colour S over white by its matte m is S x m + white x (1 - m). Where S was
// divided from the stored colour, S x m is that colour again, so the sum needs no product.
void Converter::MergedRow(std::int32_t row, int channel, std::uint8_t* out) const {
    const ConversionState& s = State;
    const auto width = static_cast<std::size_t>(s.Width());
    const bool opaque = MergedIsOpaque();
    const std::uint8_t* matte = s.PlaneRow(kMatteSlot, row);
    if (channel == 3) {
        if (opaque)
            std::memset(out, 255, width);
        else
            std::memcpy(out, matte, width);
        return;
    }
    const std::uint8_t* stored = s.PlaneRow(kRedSlot + channel, row);
    if (opaque) {
        std::memcpy(out, stored, width);
    } else if (s.StraightKept) {
        for (std::size_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(std::min(255, stored[x] + 255 - matte[x]));
    } else {
        for (std::size_t x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((stored[x] * matte[x] + 255U * (255U - matte[x]) + 127U) / 255U);
    }
}

void Converter::MergedRow16(std::int32_t row, int channel, std::uint8_t* out) const {
    const ConversionState& s = State;
    const auto width = static_cast<std::size_t>(s.Width());
    const bool opaque = MergedIsOpaque();
    const std::uint8_t* matte = s.PlaneRow(kMatteSlot, row);
    const std::uint8_t* matteLow = s.LowRow(kMatteSlot, row);
    const int slot = channel == 3 ? kMatteSlot : kRedSlot + channel;
    const std::uint8_t* high = s.PlaneRow(slot, row);
    const std::uint8_t* low = s.LowRow(slot, row);
    // One loop per case, each without branches, so that it runs on whole vectors.
    const auto put = [&](auto valueAt) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t value = valueAt(x);
            out[2 * x] = static_cast<std::uint8_t>(value >> 8);
            out[2 * x + 1] = static_cast<std::uint8_t>(value);
        }
    };
    const auto m = [&](std::size_t x) { return static_cast<std::uint32_t>((matte[x] << 8) | matteLow[x]); };
    const auto v = [&](std::size_t x) { return static_cast<std::uint32_t>((high[x] << 8) | low[x]); };
    if (channel == 3 && opaque)
        std::memset(out, 255, 2 * width);
    else if (channel == 3 || opaque)
        put(v);
    else if (s.StraightKept)
        put([&](std::size_t x) { return std::min(65535U, v(x) + 65535U - m(x)); });
    else
        put([&](std::size_t x) { return (v(x) * m(x) + 65535U * (65535U - m(x)) + 32767U) / 65535U; });
}

}  // namespace tessary
