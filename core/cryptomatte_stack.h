#pragma once

#include <cstdint>
#include <vector>

namespace tessary {

// A pixel's coverage by one layer; Layer is the layer's place in the stack, the lowest first.
struct LayerCoverage {
    std::uint16_t Layer = 0;
    double Value = 0;  // coverage going in; the layer's transparency coming out
};

// The layer below every object, which takes what the coverages leave of the pixel's alpha.
constexpr std::uint16_t kRemainderLayer = 0;

// Turns one pixel's coverages (layers above kRemainderLayer, in ascending order, none twice)
// into each layer's transparency in a stack of Normal layers that recomposes `alpha`:
// coverages that add up to more than alpha are scaled down to it, what they leave of it goes to
// kRemainderLayer, then layer k takes c_k / (1 - the coverage of the layers below it), or 0
// where those cover the pixel wholly. Layers of transparency 0 are left out.
void StackCoverages(std::vector<LayerCoverage>& pixel, double alpha);

}  // namespace tessary
