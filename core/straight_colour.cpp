#include "straight_colour.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessary {

namespace {

std::uint16_t Divide(std::uint32_t colour, std::uint32_t matte) {
    if (matte == 0) return static_cast<std::uint16_t>(colour);
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, (std::uint64_t{colour} * 65535 + matte / 2) / matte));
}

// 8-bit colour and matte are v x 257 in 16 bits: every quotient's high byte, by matte then colour.
using EightBitQuotients = std::array<std::array<std::uint8_t, 256>, 256>;
const EightBitQuotients& QuotientTable() {
    static const EightBitQuotients table = [] {
        EightBitQuotients t{};
        for (std::uint32_t m = 0; m < 256; ++m)
            for (std::uint32_t c = 0; c < 256; ++c) t[m][c] = static_cast<std::uint8_t>(Divide(c * 257, m * 257) >> 8);
        return t;
    }();
    return table;
}

}  // namespace

void DivideColourByMatte(ConversionState& s) {
    const std::size_t n = s.PixelCount();
    s.StraightColour.EnsureCapacity(3 * n);
    if (s.LowBytesKept) s.StraightLow.EnsureCapacity(3 * n);
    s.StraightKept = true;
    const std::uint8_t* matte = s.Plane(kMatteSlot);
    if (!s.LowBytesKept) {
        const EightBitQuotients& quotients = QuotientTable();
        for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) {
            const std::uint8_t* colour = s.Plane(slot);
            std::uint8_t* straight = s.StraightColour.Data() + slot * n;
            for (std::size_t i = 0; i < n; ++i) straight[i] = quotients[matte[i]][colour[i]];
        }
        return;
    }
    const std::uint8_t* matteLow = s.LowPlane(kMatteSlot);
    for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) {
        const std::uint8_t* colour = s.Plane(slot);
        const std::uint8_t* colourLow = s.LowPlane(slot);
        std::uint8_t* straight = s.StraightColour.Data() + slot * n;
        std::uint8_t* straightLow = s.StraightLow.Data() + slot * n;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t value = Divide((colour[i] << 8) | colourLow[i], (matte[i] << 8) | matteLow[i]);
            straight[i] = static_cast<std::uint8_t>(value >> 8);
            straightLow[i] = static_cast<std::uint8_t>(value);
        }
    }
}

}  // namespace tessary
