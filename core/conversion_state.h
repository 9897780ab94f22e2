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

// The channel blocks of a row, in file order; each fills one field of SourcePixel.
enum SourceSlot : int { kRedSlot, kGreenSlot, kBlueSlot, kMatteSlot, kExtraSlot, kObjectIdSlot, kSourceSlots };

// Which object IDs occur in one row: bit v of word v / 64.
using IdSet = std::array<std::uint64_t, 4>;

inline bool Contains(const IdSet& set, int id) { return (set[id >> 6] >> (id & 63)) & 1U; }
inline void Add(IdSet& set, int id) { set[id >> 6] |= std::uint64_t{1} << (id & 63); }

// Everything a conversion knows. The decoded image is kept as one plane per channel block so
// that runs decode to plain fills and layer rows are built from contiguous bytes; in each
// plane row r, column c is entry r * (LastColumn + 1) + c.
struct ConversionState {
    InputBytes FileBuffer;
    double ProgressStep = 0;
    GrowingArray<std::uint8_t> SourcePixels;  // kSourceSlots planes of W x H bytes
    GrowingArray<IdSet> RowIds;                // the object IDs of each row
    std::array<std::uint8_t, 256> IdPresent{};
    std::array<std::uint8_t, 256> ObjectIdList{};
    GrowingArray<std::uint32_t> RowOffsets;
    std::int32_t RowIndex = 0;
    std::int32_t LastColumn = 0;
    std::int32_t LastRow = 0;
    std::size_t ReadPos = 0;
    std::size_t RowStart = 0;  // plane index of the current row's first pixel
    std::int32_t LastIdIndex = 0;
    std::int32_t CurrentId = 0;
    bool ForcedLayer = false;  // the layer of CurrentId is the opaque copy of the picture

    std::int32_t Width() const { return LastColumn + 1; }
    std::int32_t Height() const { return LastRow + 1; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()); }
    std::int32_t LayerCount() const { return LastIdIndex + 1; }

    std::uint8_t* Plane(int slot) { return SourcePixels.Data() + slot * PixelCount(); }
    const std::uint8_t* Plane(int slot) const { return SourcePixels.Data() + slot * PixelCount(); }
    const std::uint8_t* PlaneRow(int slot, std::int32_t row) const {
        return Plane(slot) + static_cast<std::size_t>(row) * static_cast<std::size_t>(Width());
    }
    SourcePixel PixelAt(std::size_t index) const {
        const std::size_t n = PixelCount();
        const std::uint8_t* p = SourcePixels.Data() + index;
        return {p[0], p[n], p[2 * n], p[3 * n], p[4 * n], p[5 * n]};
    }
};

}  // namespace tessary
