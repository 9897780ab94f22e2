#include "edge_split.h"

#include "conversion_state.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The object behind the front surface at pixel i: of the 8 neighbours of another ID that lie
// behind it (their Z more negative, where the file has Z), the one whose colour is nearest the
// colour behind; its index, or -1 where none does.
std::int64_t BehindNeighbour(const ConversionState& s, const EdgeChannels& e, std::int32_t x, std::int32_t y, const PixelRect& held) {
    const std::size_t width = static_cast<std::size_t>(s.Width());
    const std::size_t n = s.PixelCount();
    const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
    const bool depth = s.Extras.HasDepth;
    std::int64_t best = -1;
    double bestDistance = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const std::int32_t nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < held.Left || nx >= held.Right || ny < held.Top || ny >= held.Bottom) continue;
            const std::size_t at = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
            if (s.Ids.At(ny, nx) == s.Ids.At(y, x) || (depth && !(s.Extras.Depth[at] < s.Extras.Depth[i]))) continue;
            double distance = 0;
            for (int k = 0; k < 3; ++k) {
                const double d = s.Value16(kRedSlot + k, at) - e.Behind[static_cast<std::size_t>(k) * n + i] * 257.0;
                distance += d * d;
            }
            if (best >= 0 && distance >= bestDistance) continue;
            best = static_cast<std::int64_t>(at);
            bestDistance = distance;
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
            if (coverage == 0 || coverage == 255 || s.Value16(kMatteSlot, i) != 65535) continue;
            const std::int64_t neighbour = BehindNeighbour(s, e, x, y, held);
            if (neighbour < 0) continue;
            const std::uint16_t front = s.Ids.At(y, x);
            const auto behindAt = static_cast<std::size_t>(neighbour);
            const std::uint16_t behind = s.Ids.At(static_cast<std::int32_t>(behindAt / width), static_cast<std::int32_t>(behindAt % width));
            LayerShare frontShare{static_cast<std::uint32_t>(i), front};
            LayerShare behindShare{static_cast<std::uint32_t>(i), behind};
            const double c = coverage / 255.0;
            for (int k = 0; k < 3; ++k) {
                const double behindColour = e.Behind[static_cast<std::size_t>(k) * n + i] * 257.0;
                const double frontColour = (s.Value16(kRedSlot + k, i) - (1 - c) * behindColour) / c;
                frontShare.Colour[k] = static_cast<std::uint16_t>(std::lround(std::clamp(frontColour, 0.0, 65535.0)));
                behindShare.Colour[k] = static_cast<std::uint16_t>(behindColour);
            }
            // The front surface covers c of the pixel, what lies behind it the rest.
            frontShare.Coverage = static_cast<std::uint16_t>(coverage * 257);
            behindShare.Coverage = static_cast<std::uint16_t>(65535 - frontShare.Coverage);
            s.Shares.Add(frontShare);
            s.Shares.Add(behindShare);
            s.Boxes.Of(behind).Include(y, x);
        }
    }
    s.Shares.Index();
}

}  // namespace tessary
