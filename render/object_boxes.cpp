#include "object_boxes.h"

#include <algorithm>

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

ObjectBoxes FindObjectBoxes(const IdRuns& ids, const PixelRect& area) {
    ObjectBoxes boxes;
    for (std::int32_t row = area.Top; row < area.Bottom; ++row)
        ids.ForEachRun(row, area.Left, area.Right, [&](std::int32_t start, std::int32_t end, std::uint16_t id) {
            if (start < end) Extend(boxes.Of(id), row, start, end - 1);
        });
    return boxes;
}

}  // namespace tessary
