#pragma once

#include "frame_geometry.h"
#include "id_runs.h"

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

// The box of each ID, held up to the highest ID that has one: most renders use a few low IDs,
// and a table of every possible ID would be a megabyte.
class ObjectBoxes {
public:
    // The box of `id`: empty where it has none.
    const ObjectBox& operator[](std::uint16_t id) const { return id < boxes_.size() ? boxes_[id] : kNone; }
    // The box of `id`, to change.
    ObjectBox& Of(std::uint16_t id) {
        if (id >= boxes_.size()) boxes_.resize(id + std::size_t{1});
        return boxes_[id];
    }
    // Leaves `id` without a box.
    void Forget(std::uint16_t id) {
        if (id < boxes_.size()) boxes_[id] = {};
    }
    bool operator==(const ObjectBoxes& other) const {
        for (std::size_t id = 0; id < std::max(boxes_.size(), other.boxes_.size()); ++id)
            if ((*this)[static_cast<std::uint16_t>(id)] != other[static_cast<std::uint16_t>(id)]) return false;
        return true;
    }

private:
    static constexpr ObjectBox kNone{};
    std::vector<ObjectBox> boxes_;
};

// The boxes of all IDs from their runs in `area`. Takes the decoded IDs only, so it does not
// depend on how they were decoded.
ObjectBoxes FindObjectBoxes(const IdRuns& ids, const PixelRect& area);

}  // namespace tessary
