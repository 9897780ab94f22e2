#include "layer_stack.h"

#include <algorithm>

namespace tessary {

void StackParts(std::span<StackedPart> parts) {
    double above = 0;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const double open = 1.0 - above;
        part->Alpha = open <= 0 ? 0.0 : std::clamp(part->Coverage / open, 0.0, 1.0);
        above += std::max(0.0, part->Coverage);
    }
}

}  // namespace tessary
