#pragma once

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
        pixels_.clear();
        rowStarts_.assign(static_cast<std::size_t>(rows) + 1, 0);
        nextRow_ = 0;
    }
    // Rows come in ascending order, and the columns of a row too.
    void Add(std::int32_t row, const Pixel& pixel) {
        StartRowsTo(row);
        pixels_.push_back(pixel);
    }
    // After the last pixel: the rows without any.
    void End() { StartRowsTo(static_cast<std::int32_t>(rowStarts_.size()) - 1); }

    // The pixels of `row` in columns `left` to `right` - 1, by column.
    std::span<const Pixel> Row(std::int32_t row, std::int32_t left, std::int32_t right) const {
        const auto at = static_cast<std::size_t>(row);
        const Pixel* first = pixels_.data() + rowStarts_[at];
        const Pixel* last = pixels_.data() + rowStarts_[at + 1];
        const auto before = [](const Pixel& pixel, std::int32_t column) { return pixel.Column < column; };
        first = std::lower_bound(first, last, left, before);
        last = std::lower_bound(first, last, right, before);
        return {first, last};
    }

private:
    void StartRowsTo(std::int32_t row) {
        while (nextRow_ <= row) rowStarts_[static_cast<std::size_t>(nextRow_++)] = pixels_.size();
    }
    std::vector<Pixel> pixels_;
    std::vector<std::size_t> rowStarts_{0, 0};  // row r's pixels are rowStarts_[r] to rowStarts_[r + 1] - 1
    std::int32_t nextRow_ = 0;                  // the first row whose start is not yet known
};

}  // namespace tessary
