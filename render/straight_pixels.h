#pragma once

#include "growing_array.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessary {

// The layers' straight colour where it differs from the picture's colour planes: the pixels
// under a soft matte, and those a file stored straight under a matte of 0 with colour. Edges are
// few in a render, so only these pixels are kept, row by row, in 16 bits (8-bit output takes
// the high byte).
class StraightPixels {
public:
    struct Pixel {
        std::int32_t Column;
        std::array<std::uint16_t, 3> Colour;  // red, green, blue
    };

    // Forgets the last picture's pixels and expects rows 0 to rows - 1.
    void Begin(std::int32_t rows) {
        pixels_.Clear();
        rowStarts_.assign(static_cast<std::size_t>(rows) + 1, 0);
        nextRow_ = 0;
    }
    // Room for `count` pixels at once: a store grown a piece at a time would copy itself into
    // fresh pages at every step.
    void Reserve(std::size_t count) { pixels_.Reserve(count); }
    // Rows come in ascending order, and the columns of a row too.
    void Add(std::int32_t row, const Pixel& pixel) {
        StartRowsTo(row);
        pixels_.PushBack(pixel);
    }
    // After the last pixel: the rows without any.
    void End() { StartRowsTo(static_cast<std::int32_t>(rowStarts_.size()) - 1); }

    // The pixels of `row` in columns `left` to `right` - 1, by column. With `hint`, as for
    // IdRuns::ForEachRun: the place of the first in its row, tried first and then kept.
    std::span<const Pixel> Row(std::int32_t row, std::int32_t left, std::int32_t right, std::size_t* hint = nullptr) const {
        const auto at = static_cast<std::size_t>(row);
        const std::span<const Pixel> pixels(pixels_.Data() + rowStarts_[at], pixels_.Data() + rowStarts_[at + 1]);
        const auto atOrAfterLeft = [&](std::size_t k) {
            return k <= pixels.size() && (k == pixels.size() || pixels[k].Column >= left) && (k == 0 || pixels[k - 1].Column < left);
        };
        const auto before = [](const Pixel& pixel, std::int32_t column) { return pixel.Column < column; };
        auto first = hint && atOrAfterLeft(*hint) ? pixels.begin() + static_cast<std::ptrdiff_t>(*hint)
                                                  : std::lower_bound(pixels.begin(), pixels.end(), left, before);
        if (hint) *hint = static_cast<std::size_t>(first - pixels.begin());
        auto last = first;
        while (last != pixels.end() && last->Column < right) ++last;
        return {first, last};
    }

private:
    void StartRowsTo(std::int32_t row) {
        while (nextRow_ <= row) rowStarts_[static_cast<std::size_t>(nextRow_++)] = pixels_.Size();
    }
    AppendingArray<Pixel> pixels_;
    std::vector<std::size_t> rowStarts_{0, 0};  // row r's pixels are rowStarts_[r] to rowStarts_[r + 1] - 1
    std::int32_t nextRow_ = 0;                  // the first row whose start is not yet known
};

}  // namespace tessary
