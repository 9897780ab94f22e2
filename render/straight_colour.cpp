#include "straight_colour.h"

#include "soft_spans.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessary {

namespace {

std::uint16_t Divide(std::uint32_t colour, std::uint32_t matte) {
    if (matte == 0) return static_cast<std::uint16_t>(colour);
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, (std::uint64_t{colour} * 65535 + matte / 2) / matte));
}

// How many pixels of a row have a matte strictly between 0 and whole: only there does dividing
// change the colour. Counted rather than searched, so that the loop runs on whole vectors.
std::size_t CountSoftMatte(const std::uint8_t* high, const std::uint8_t* low, std::size_t width) {
    std::size_t soft = 0;
    if (!low) {
        for (std::size_t x = 0; x < width; ++x) soft += static_cast<std::uint8_t>(high[x] - 1) < 254;
    } else {
        for (std::size_t x = 0; x < width; ++x) soft += ((high[x] | low[x]) != 0) & ((high[x] & low[x]) != 255);
    }
    return soft;
}

}  // namespace

namespace {

// One pixel under a matte that is not whole, its colour and matte in 16 bits (8-bit values are
// v x 257): whether its straight colour differs from the picture's, and the picture made
// premultiplied where the file stored it straight.
class PixelSeparation {
public:
    PixelSeparation(ConversionState& state, std::int32_t row, ColourStorage storage)
        : s_(state), at_(state.RowOffset(row)), deep_(state.LowBytesKept), storage_(storage) {}

    // Keeps the straight colour of column x in `pixel` and says whether it must be kept.
    bool Separate(std::size_t x, std::uint32_t matte, StraightPixels::Pixel& pixel) const {
        pixel.Column = static_cast<std::int32_t>(x);
        for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) pixel.Colour[slot] = Colour16(slot, x);
        if (storage_ == ColourStorage::Premultiplied) {
            // Divided in 16 bits, so 8-bit output is the high byte of the 16-bit quotient.
            for (std::uint16_t& value : pixel.Colour) value = Divide(value, matte);
            return true;
        }
        for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) Multiply(slot, x, matte);
        return pixel.Colour != std::array<std::uint16_t, 3>{};
    }

private:
    std::uint16_t Colour16(int slot, std::size_t x) const {
        const std::uint8_t high = s_.Plane(slot)[at_ + x];
        return static_cast<std::uint16_t>(deep_ ? (high << 8) | s_.LowPlane(slot)[at_ + x] : high * 257U);
    }
    // The stored straight colour times the matte, rounded to nearest at the picture's depth.
    void Multiply(int slot, std::size_t x, std::uint32_t matte) const {
        std::uint8_t& high = s_.Plane(slot)[at_ + x];
        if (!deep_) {
            high = static_cast<std::uint8_t>((high * (matte / 257U) + 127U) / 255U);
            return;
        }
        std::uint8_t& low = s_.LowPlane(slot)[at_ + x];
        const std::uint32_t value = (((high << 8) | low) * matte + 32767U) / 65535U;
        high = static_cast<std::uint8_t>(value >> 8);
        low = static_cast<std::uint8_t>(value);
    }

    ConversionState& s_;
    std::size_t at_;
    bool deep_;
    ColourStorage storage_;
};

}  // namespace

void SeparateStraightColour(ConversionState& s, ColourStorage storage) {
    const auto width = static_cast<std::size_t>(s.Width());
    const bool deep = s.LowBytesKept;
    s.Straight.Begin(s.Height());
    s.StraightKept = true;
    // Premultiplied colour keeps exactly the pixels under a soft matte: counted first, row by
    // row, so that their store is made once.
    std::vector<std::size_t> softInRow(static_cast<std::size_t>(s.Height()));
    std::size_t soft = 0;
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        const std::size_t at = s.RowOffset(y);
        soft += softInRow[static_cast<std::size_t>(y)] = CountSoftMatte(s.Plane(kMatteSlot) + at, deep ? s.LowPlane(kMatteSlot) + at : nullptr, width);
    }
    s.Straight.Reserve(soft);
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        const std::size_t at = s.RowOffset(y);
        const std::uint8_t* matte = s.Plane(kMatteSlot) + at;
        const std::uint8_t* matteLow = deep ? s.LowPlane(kMatteSlot) + at : nullptr;
        if (softInRow[static_cast<std::size_t>(y)] == 0) continue;  // the stored row is straight already
        const PixelSeparation separation(s, y, storage);
        const auto separate = [&](std::size_t start, std::size_t end) {
            for (std::size_t x = start; x < end; ++x) {
                const std::uint32_t m = deep ? (matte[x] << 8) | matteLow[x] : matte[x] * 257U;
                // Premultiplied colour under a matte of 0 is kept as stored, as it is under a whole one.
                if (m == 65535 || (m == 0 && storage == ColourStorage::Premultiplied)) continue;
                StraightPixels::Pixel pixel{};
                if (separation.Separate(x, m, pixel)) s.Straight.Add(y, pixel);
            }
        };
        // Edges are few in a row: a premultiplied row is searched for them a vector at a time.
        if (storage == ColourStorage::Straight)
            separate(0, width);
        else if (deep)
            ForEachSoftSpan(matte, matteLow, width, separate);
        else
            ForEachSoftSpan(matte, width, separate);
    }
    s.Straight.End();
}

}  // namespace tessary
