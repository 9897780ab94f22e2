#pragma once

#include "input_bytes.h"
#include "growing_array.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessary {

// One decoded pixel; field k comes from the k-th channel block of its row.
struct SourcePixel {
    std::uint8_t Red, Green, Blue, Matte, Extra, ObjectId;
    bool operator==(const SourcePixel&) const = default;
};
static_assert(sizeof(SourcePixel) == 6);

// One pixel of a layer or of the merged image, fields in the order the channels are written.
struct LayerPixel {
    std::uint8_t Alpha, Red, Green, Blue;
    bool operator==(const LayerPixel&) const = default;
};
static_assert(sizeof(LayerPixel) == 4);

// Everything a conversion knows. Pixel stores hold the image row by row, top row first:
// row r, column c is entry r * (LastColumn + 1) + c.
struct ConversionState {
    InputBytes FileBuffer;
    double ProgressStep = 0;
    GrowingArray<SourcePixel> SourcePixels;
    GrowingArray<LayerPixel> LayerPixels;
    std::array<std::uint8_t, 256> IdPresent{};
    std::array<std::uint8_t, 256> ObjectIdList{};
    GrowingArray<std::uint32_t> RowOffsets;
    std::int32_t ColumnCount = 0;
    std::int32_t RowIndex = 0;
    std::int32_t LastColumn = 0;
    std::int32_t LastRow = 0;
    std::size_t ReadPos = 0;
    std::size_t RowStart = 0;
    std::int32_t LastIdIndex = 0;
    std::int32_t CurrentId = 0;

    std::int32_t Width() const { return LastColumn + 1; }
    std::int32_t Height() const { return LastRow + 1; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()); }
    std::int32_t LayerCount() const { return LastIdIndex + 1; }
};

}  // namespace tessary
