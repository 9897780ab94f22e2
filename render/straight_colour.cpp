#include "straight_colour.h"

#include "soft_spans.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// Whether a row's matte lies strictly between 0 and whole anywhere: only there does dividing
// change the colour. Gathered rather than searched, so that the loop runs on whole vectors.
bool HasSoftMatte(const std::uint8_t* high, const std::uint8_t* low, std::size_t width) {
    std::uint8_t soft = 0;
    if (!low) {
        for (std::size_t x = 0; x < width; ++x) soft |= static_cast<std::uint8_t>(high[x] - 1) < 254;
    } else {
        for (std::size_t x = 0; x < width; ++x) soft |= ((high[x] | low[x]) != 0) & ((high[x] & low[x]) != 255);
    }
    return soft != 0;
}

}  // namespace

namespace {

// A row stored straight: its colour planes become the picture, premultiplied, rounded to nearest.
void MultiplyRow(const std::array<std::uint8_t*, 3>& colour, const std::array<std::uint8_t*, 3>& colourLow,
                 const std::uint8_t* matte, const std::uint8_t* matteLow, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        if (!matteLow) {
            for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) colour[slot][x] = static_cast<std::uint8_t>((colour[slot][x] * matte[x] + 127U) / 255U);
            continue;
        }
        const std::uint32_t m = (matte[x] << 8) | matteLow[x];
        for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) {
            const std::uint32_t value = (((colour[slot][x] << 8) | colourLow[slot][x]) * m + 32767U) / 65535U;
            colour[slot][x] = static_cast<std::uint8_t>(value >> 8);
            colourLow[slot][x] = static_cast<std::uint8_t>(value);
        }
    }
}

}  // namespace

void SeparateStraightColour(ConversionState& s, ColourStorage storage) {
    const std::size_t n = s.PixelCount();
    const auto width = static_cast<std::size_t>(s.Width());
    const bool deep = s.LowBytesKept;
    s.StraightColour.EnsureCapacity(3 * n);
    if (deep) s.StraightLow.EnsureCapacity(3 * n);
    s.StraightRows.assign(static_cast<std::size_t>(s.Height()), 0);
    s.StraightKept = true;
    const EightBitQuotients& quotients = QuotientTable();
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        const std::size_t at = s.RowOffset(y);
        const std::uint8_t* matte = s.Plane(kMatteSlot) + at;
        const std::uint8_t* matteLow = deep ? s.LowPlane(kMatteSlot) + at : nullptr;
        if (!HasSoftMatte(matte, matteLow, width)) continue;  // the stored row is straight already
        s.StraightRows[static_cast<std::size_t>(y)] = 1;
        // Copied whole, then divided only where the matte is soft: edges are few in a row.
        std::array<std::uint8_t*, 3> colour{}, colourLow{};
        std::array<std::uint8_t*, 3> straight{}, straightLow{};
        for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) {
            colour[slot] = s.Plane(slot) + at;
            straight[slot] = s.StraightColour.Data() + slot * n + at;
            std::memcpy(straight[slot], colour[slot], width);
            if (!deep) continue;
            colourLow[slot] = s.LowPlane(slot) + at;
            straightLow[slot] = s.StraightLow.Data() + slot * n + at;
            std::memcpy(straightLow[slot], colourLow[slot], width);
        }
        if (storage == ColourStorage::Straight) {
            MultiplyRow(colour, colourLow, matte, matteLow, width);
            continue;
        }
        if (!deep) {
            std::uint8_t *__restrict red = straight[0], *__restrict green = straight[1], *__restrict blue = straight[2];
            ForEachSoftSpan(matte, width, [&](std::size_t start, std::size_t end) {
                for (std::size_t x = start; x < end; ++x) {
                    const std::uint8_t m = matte[x];
                    red[x] = quotients[m][colour[0][x]];
                    green[x] = quotients[m][colour[1][x]];
                    blue[x] = quotients[m][colour[2][x]];
                }
            });
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t m = (matte[x] << 8) | matteLow[x];
            if (m == 0 || m == 65535) continue;
            for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) {
                const std::uint16_t value = Divide((colour[slot][x] << 8) | colourLow[slot][x], m);
                straight[slot][x] = static_cast<std::uint8_t>(value >> 8);
                straightLow[slot][x] = static_cast<std::uint8_t>(value);
            }
        }
    }
}

}  // namespace tessary
