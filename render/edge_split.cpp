#include "edge_split.h"

#include "conversion_state.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

std::uint16_t Wide(const ConversionState& s, int slot, std::size_t i) {
    const std::uint8_t high = s.Plane(slot)[i];
    return static_cast<std::uint16_t>(s.LowBytesKept ? (high << 8) | s.LowBytes[slot * s.PixelCount() + i] : high * 257);
}

// The neighbour of another ID with the highest coverage, as an index, or -1.
std::int64_t BehindNeighbour(const ConversionState& s, const EdgeChannels& e, std::int32_t x, std::int32_t y, const PixelRect& held) {
    const std::size_t width = static_cast<std::size_t>(s.Width());
    const std::uint16_t own = s.ObjectIds[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    std::int64_t best = -1;
    int bestCoverage = -1;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const std::int32_t nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < held.Left || nx >= held.Right || ny < held.Top || ny >= held.Bottom) continue;
            const std::size_t n = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
            if (s.ObjectIds[n] == own || e.Coverage[n] <= bestCoverage) continue;
            best = static_cast<std::int64_t>(n);
            bestCoverage = e.Coverage[n];
        }
    }
    return best;
}

}  // namespace

void FindSplitEdges(ConversionState& s, const EdgeChannels& e) {
    s.Shares.Clear();
    const PixelRect held = s.Frame.Held();
    const std::size_t width = static_cast<std::size_t>(s.Width());
    const std::size_t n = s.PixelCount();
    for (std::int32_t y = held.Top; y < held.Bottom; ++y) {
        for (std::int32_t x = held.Left; x < held.Right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
            const int coverage = e.Coverage[i];
            if (coverage == 0 || coverage == 255 || Wide(s, kMatteSlot, i) != 65535) continue;
            const std::int64_t neighbour = BehindNeighbour(s, e, x, y, held);
            if (neighbour < 0) continue;
            const std::uint16_t front = s.ObjectIds[i];
            const std::uint16_t behind = s.ObjectIds[static_cast<std::size_t>(neighbour)];
            LayerShare frontShare{static_cast<std::uint32_t>(i), front};
            LayerShare behindShare{static_cast<std::uint32_t>(i), behind};
            const double c = coverage / 255.0;
            for (int k = 0; k < 3; ++k) {
                const double behindColour = e.Behind[static_cast<std::size_t>(k) * n + i] * 257.0;
                const double frontColour = (Wide(s, kRedSlot + k, i) - (1 - c) * behindColour) / c;
                frontShare.Colour[k] = static_cast<std::uint16_t>(std::lround(std::clamp(frontColour, 0.0, 65535.0)));
                behindShare.Colour[k] = static_cast<std::uint16_t>(behindColour);
            }
            // The front surface covers c of the pixel, what lies behind it the rest.
            frontShare.Coverage = static_cast<std::uint16_t>(coverage * 257);
            behindShare.Coverage = static_cast<std::uint16_t>(65535 - frontShare.Coverage);
            s.Shares.Add(frontShare);
            s.Shares.Add(behindShare);
            s.Boxes[behind].Include(y, x);
        }
    }
    s.Shares.Index();
}

}  // namespace tessary
