#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tessary {

// Pixels on the canvas, top row first: columns Left to Right - 1, rows Top to Bottom - 1.
// Signed, since a file's data window may start left of or above the canvas.
struct PixelRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::int32_t Width() const { return std::max(0, Right - Left); }
    std::int32_t Height() const { return std::max(0, Bottom - Top); }
    bool Empty() const { return Width() == 0 || Height() == 0; }
    std::size_t Area() const { return static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()); }
    PixelRect Intersect(const PixelRect& other) const {
        return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                std::min(Bottom, other.Bottom)};
    }
    bool operator==(const PixelRect&) const = default;
};

// Where a file's pixels land: the canvas is the picture's frame, the data window the pixels the
// file stores. Only their overlap is held; canvas pixels outside it are transparent, data
// pixels outside it (overscan) are not kept.
struct FrameGeometry {
    PixelRect Canvas;
    PixelRect Data;

    PixelRect Held() const { return Canvas.Intersect(Data); }
    // Columns and rows of the data window that lie outside the canvas.
    std::int32_t OverscanColumns() const {
        return Data.Width() - std::max(0, std::min(Data.Right, Canvas.Right) - std::max(Data.Left, Canvas.Left));
    }
    std::int32_t OverscanRows() const {
        return Data.Height() - std::max(0, std::min(Data.Bottom, Canvas.Bottom) - std::max(Data.Top, Canvas.Top));
    }
    // The data window's columns all lie on the canvas, so rows can decode in place.
    bool ColumnsInside() const { return Data.Left >= Canvas.Left && Data.Right <= Canvas.Right; }
};

}  // namespace tessary
