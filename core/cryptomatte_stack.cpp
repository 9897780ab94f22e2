#include "cryptomatte_stack.h"

#include <algorithm>

namespace tessary {

namespace {
// Below half a 16-bit level: nothing a layer could show.
constexpr double kNothing = 0.5 / 65535.0;
}  // namespace

void StackCoverages(std::vector<LayerCoverage>& pixel, double alpha) {
    double sum = 0;
    for (const LayerCoverage& layer : pixel) sum += layer.Value;
    const double scale = sum > alpha ? alpha / sum : 1.0;
    const double remainder = alpha - sum * scale;
    if (remainder >= kNothing) pixel.insert(pixel.begin(), {kRemainderLayer, remainder / scale});
    double below = 0;
    std::size_t kept = 0;
    for (const LayerCoverage& layer : pixel) {
        const double coverage = layer.Value * scale;
        const double open = 1.0 - below;
        const double transparency = open < kNothing ? 0.0 : std::min(1.0, coverage / open);
        below += coverage;
        if (transparency >= kNothing) pixel[kept++] = {layer.Layer, transparency};
    }
    pixel.resize(kept);
}

}  // namespace tessary
