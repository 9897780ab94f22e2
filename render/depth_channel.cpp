#include "converter.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// 3ds Max writes -1e30 where nothing is covered; anything that far or stranger is not a surface.
bool Covered(float z) { return std::isfinite(z) && z > kNoDepth / 10; }

// Black is near and white is far, as Lens Blur reads a depth map: the covered range spread over
// 0..top, and the uncovered far. One depth over every covered pixel gives 0 there.
template <typename Put>
void SpreadDepth(const ExtraChannels& e, const float* z, std::size_t count, unsigned top, Put put) {
    const double span = static_cast<double>(e.Nearest) - e.Farthest;
    for (std::size_t x = 0; x < count; ++x) {
        if (!Covered(z[x]))
            put(x, top);
        else
            put(x, span > 0 ? static_cast<unsigned>(std::lround((e.Nearest - z[x]) / span * top)) : 0U);
    }
}

}  // namespace

void WidenDepthRange(ExtraChannels& extras, const float* depth, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float z = depth[i];
        if (!Covered(z)) continue;
        if (!extras.AnyCovered) extras.Nearest = extras.Farthest = z;
        extras.AnyCovered = true;
        extras.Nearest = std::max(extras.Nearest, z);
        extras.Farthest = std::min(extras.Farthest, z);
    }
}

void Converter::DepthRow(std::int32_t row, std::uint8_t* out) const {
    SpreadDepth(State.Extras, State.Extras.Depth.Data() + State.RowOffset(row), static_cast<std::size_t>(State.Width()), 255,
                [out](std::size_t x, unsigned value) { out[x] = static_cast<std::uint8_t>(value); });
}

void Converter::DepthRow16(std::int32_t row, std::uint8_t* out) const {
    SpreadDepth(State.Extras, State.Extras.Depth.Data() + State.RowOffset(row), static_cast<std::size_t>(State.Width()), 65535,
                [out](std::size_t x, unsigned value) {
                    out[2 * x] = static_cast<std::uint8_t>(value >> 8);
                    out[2 * x + 1] = static_cast<std::uint8_t>(value);
                });
}

}  // namespace tessary
