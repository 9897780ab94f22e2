#pragma once

#include <cstdint>
#include <span>

namespace tessary {

// One layer's part of a pixel: the share of the pixel its object covers, and the transparency
// that the layer takes for it in the stack.
struct StackedPart {
    double Coverage = 0;
    double Alpha = 0;
};

// The one stacking rule of every layer source. `parts` are one pixel's parts, the bottom layer
// first. The top layer shows exactly its coverage and each layer below fills what the layers
// above leave: a_k = c_k / (1 - (c_k+1 + ... + c_n)), 0 where that sum reaches 1 (coverages may
// pass 1 by float noise), clamped to [0, 1]. Stacked in Normal mode the layers then give a
// coverage of c_1 + ... + c_n, and each layer's share of the stack is its own coverage.
void StackParts(std::span<StackedPart> parts);

}  // namespace tessary
