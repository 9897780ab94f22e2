#include "object_boxes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tessary {

namespace {
// Widens `box` to hold columns `first` to `last` of `row`; rows come in ascending order.
void Extend(ObjectBox& box, std::int32_t row, std::int32_t first, std::int32_t last) {
    if (box.Empty()) {
        box = {row, first, row + 1, last + 1};
        return;
    }
    box.Left = std::min(box.Left, first);
    box.Right = std::max(box.Right, last + 1);
    box.Bottom = row + 1;
}
}  // namespace

ObjectBoxes FindObjectBoxes(const std::uint16_t* ids, std::int32_t stride, const PixelRect& area) {
    ObjectBoxes boxes;
    const std::int32_t width = area.Right;
    for (std::int32_t row = area.Top; row < area.Bottom; ++row) {
        const std::uint16_t* line = ids + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
        // Objects come in runs along a row, so a box changes only where a run ends. A run is
        // crossed four IDs at a time while they all equal its first.
        std::int32_t start = area.Left;
        while (start < width) {
            const std::uint16_t id = line[start];
            const std::uint64_t four = 0x0001000100010001ULL * id;
            std::int32_t x = start + 1;
            for (std::uint64_t word; x + 4 <= width; x += 4) {
                std::memcpy(&word, line + x, sizeof word);
                if (word != four) break;
            }
            while (x < width && line[x] == id) ++x;
            Extend(boxes.Of(id), row, start, x - 1);
            start = x;
        }
    }
    return boxes;
}

}  // namespace tessary
