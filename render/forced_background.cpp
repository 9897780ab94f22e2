#include "converter.h"
#include "soft_spans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace tessary {

namespace {

// What the background must hold under layers that cover `coverage` (0 to 1) of a pixel and show
// `shown` of it, premultiplied, for the stack to give the premultiplied `picture`; the picture
// itself where they cover the pixel whole. Values in levels up to `full`.
double BackgroundUnder(double picture, double shown, double coverage, double full) {
    if (coverage >= 1.0 - 0.5 / 65535.0) return picture;
    return std::clamp((picture - shown) / (1.0 - coverage), 0.0, full);
}

// The kept straight colour of a row's pixels, asked for in ascending columns; where none is
// kept, the picture's colour is straight.
class StraightCursor {
public:
    StraightCursor(const ConversionState& state, std::int32_t row, std::int32_t left, std::int32_t right)
        : pixels_(state.StraightKept ? state.Straight.Row(row, left, right) : std::span<const StraightPixels::Pixel>{}), next_(pixels_.begin()), left_(left) {}
    // Column x counted from `left`: the kept colour of `slot`, or nullptr.
    const std::uint16_t* At(std::size_t x, int slot) {
        const auto column = static_cast<std::int32_t>(x) + left_;
        while (next_ != pixels_.end() && next_->Column < column) ++next_;
        return next_ != pixels_.end() && next_->Column == column ? &next_->Colour[slot] : nullptr;
    }

private:
    std::span<const StraightPixels::Pixel> pixels_;
    std::span<const StraightPixels::Pixel>::iterator next_;
    std::int32_t left_;
};

}  // namespace

// A whole pixel of another object lies over the background with its matte m and straight colour
// S, so the background is (P x 255 - S x m) / (255 - m) there; pixels of object 0, and those an
// object covers whole, are the picture P itself. Shared pixels take what the layers above
// object 0's leave of the picture.
void Converter::ForcedBackgroundRow(std::int32_t row, int channel, std::uint8_t* out, std::int32_t left,
                                    std::int32_t right) const {
    const ConversionState& s = State;
    const int slot = kRedSlot + channel - 1;
    const auto columns = static_cast<std::size_t>(right - left);
    const std::uint8_t* picture = s.PlaneRow(slot, row) + left;
    std::memcpy(out, picture, columns);
    // Kept premultiplied, the layers are no straight colour to fill under: the stored colour,
    // opaque, as the option has always made it.
    if (!s.StraightKept) return;
    const std::uint8_t* matte = s.PlaneRow(kMatteSlot, row) + left;
    IdRuns::Cursor ids(s.Ids, row);
    StraightCursor straight(s, row, left, right);
    ForEachSoftSpan(matte, columns, [&](std::size_t start, std::size_t end) {
        for (std::size_t x = start; x < end; ++x) {
            const int m = matte[x];
            if (m == 0 || m == 255 || ids.At(left + static_cast<std::int32_t>(x)) == 0) continue;
            const std::uint16_t* kept = straight.At(x, slot);
            const int colour = kept ? *kept >> 8 : picture[x];
            const int fill = (picture[x] * 255 - colour * m) * 2 / (255 - m);  // twice the quotient, to round it
            out[x] = static_cast<std::uint8_t>(std::clamp((fill + 1) / 2, 0, 255));
        }
    });
    const auto rowStart = static_cast<std::uint32_t>(s.RowOffset(row));
    const std::uint32_t first = rowStart + static_cast<std::uint32_t>(left);
    s.Shares.ForEachOverBackground(first, rowStart + static_cast<std::uint32_t>(right), [&](const OverBackground& pixel) {
        const std::size_t x = pixel.Index - first;
        out[x] = static_cast<std::uint8_t>(std::lround(BackgroundUnder(picture[x], pixel.Shown[channel - 1] / 257.0, pixel.Coverage, 255.0)));
    });
}

void Converter::ForcedBackgroundRow16(std::int32_t row, int channel, std::uint8_t* out, std::int32_t left,
                                      std::int32_t right) const {
    const ConversionState& s = State;
    const int slot = kRedSlot + channel - 1;
    const auto columns = static_cast<std::size_t>(right - left);
    const std::uint8_t* high = s.PlaneRow(slot, row) + left;
    const std::uint8_t* low = s.LowRow(slot, row) + left;
    const std::uint8_t* matteHigh = s.PlaneRow(kMatteSlot, row) + left;
    const std::uint8_t* matteLow = s.LowRow(kMatteSlot, row) + left;
    IdRuns::Cursor ids(s.Ids, row);
    const bool fill = s.StraightKept;
    StraightCursor straight(s, row, left, right);
    for (std::size_t x = 0; x < columns; ++x) {
        const std::uint32_t picture = (high[x] << 8) | low[x];
        std::uint32_t value = picture;
        const std::uint32_t m = (matteHigh[x] << 8) | matteLow[x];
        if (fill && m != 0 && m != 65535 && ids.At(left + static_cast<std::int32_t>(x)) != 0) {
            const std::uint16_t* kept = straight.At(x, slot);
            const double colour = kept ? *kept : picture;
            value = static_cast<std::uint32_t>(std::lround(BackgroundUnder(picture, colour * m / 65535.0, m / 65535.0, 65535.0)));
        }
        out[2 * x] = static_cast<std::uint8_t>(value >> 8);
        out[2 * x + 1] = static_cast<std::uint8_t>(value);
    }
    if (!s.StraightKept) return;
    const auto rowStart = static_cast<std::uint32_t>(s.RowOffset(row));
    const std::uint32_t first = rowStart + static_cast<std::uint32_t>(left);
    s.Shares.ForEachOverBackground(first, rowStart + static_cast<std::uint32_t>(right), [&](const OverBackground& pixel) {
        const std::size_t x = pixel.Index - first;
        const double picture = (high[x] << 8) | low[x];
        const auto value = static_cast<std::uint32_t>(std::lround(BackgroundUnder(picture, pixel.Shown[channel - 1], pixel.Coverage, 65535.0)));
        out[2 * x] = static_cast<std::uint8_t>(value >> 8);
        out[2 * x + 1] = static_cast<std::uint8_t>(value);
    });
}

}  // namespace tessary
