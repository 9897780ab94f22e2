#include "sample_scene.h"

#include <algorithm>
#include <cmath>

namespace tessary {

RlaImage MakeSampleScene(std::int32_t width, std::int32_t height, int objects) {
    RlaImage image{width, height, std::vector<SourcePixel>(static_cast<std::size_t>(width) * height)};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            image.At(x, y) = SourcePixel{static_cast<std::uint8_t>(40 + 60 * y / height), 50,
                                         static_cast<std::uint8_t>(90 + 100 * y / height), 255, 0, 0};
    // Discs on a grid, so every object stays visible however many there are.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(objects * 1.0 * width / height))));
    const int rows = std::max(1, (objects + columns - 1) / columns);
    const double cellW = static_cast<double>(width) / columns;
    const double cellH = static_cast<double>(height) / rows;
    const double radius = 0.45 * std::min(cellW, cellH);
    for (int object = 1; object <= objects; ++object) {
        const double cx = ((object - 1) % columns + 0.5) * cellW;
        const double cy = ((object - 1) / columns + 0.5) * cellH;
        const auto hue = static_cast<std::uint8_t>(object * 67);
        for (std::int32_t y = std::max(0, static_cast<int>(cy - radius - 1));
             y < std::min(height, static_cast<int>(cy + radius + 2)); ++y)
            for (std::int32_t x = std::max(0, static_cast<int>(cx - radius - 1));
                 x < std::min(width, static_cast<int>(cx + radius + 2)); ++x) {
                const double coverage = std::clamp(radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5, 0.0, 1.0);
                if (coverage <= 0) continue;
                image.At(x, y) = SourcePixel{hue, static_cast<std::uint8_t>(255 - hue), static_cast<std::uint8_t>(128 + object),
                                             static_cast<std::uint8_t>(std::lround(coverage * 255)), 0,
                                             static_cast<std::uint8_t>(object)};
            }
    }
    return image;
}

}  // namespace tessary
