#pragma once

#include "frame_geometry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessary {

// The smallest box around the pixels of one object ID: rows Top to Bottom - 1, columns Left to
// Right - 1. An ID without pixels has an empty box (Bottom <= Top).
struct ObjectBox {
    std::int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool Empty() const { return Bottom <= Top; }
    // Grows the box to hold the pixel at row `y`, column `x`: a layer's box takes the pixels it
    // shares with others.
    void Include(std::int32_t y, std::int32_t x) {
        if (Empty()) {
            *this = {y, x, y + 1, x + 1};
            return;
        }
        Top = std::min(Top, y);
        Left = std::min(Left, x);
        Bottom = std::max(Bottom, y + 1);
        Right = std::max(Right, x + 1);
    }
    bool operator==(const ObjectBox&) const = default;
};

// Object IDs are 16-bit: the object channel of 3ds Max renders holds up to 65,535.
constexpr int kIdCount = 65536;

// One box per possible ID, indexed by the ID.
using ObjectBoxes = std::vector<ObjectBox>;

// The boxes of all IDs in one pass over the pixels of `area` in a plane of object IDs, rows of
// `stride` IDs, top row first. Takes the decoded plane only, so it does not depend on how it
// was decoded.
ObjectBoxes FindObjectBoxes(const std::uint16_t* ids, std::int32_t stride, const PixelRect& area);

}  // namespace tessary
