#pragma once

#include "conversion_state.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tessary {

// The Z of the pixels each layer covers whole (a whole matte), gathered row by row; a layer's
// depth is their median.
class DepthTally {
public:
    // A row of IDs, their matte (8 bits, or 16 with `matteLow`) and Z.
    void AddRow(const std::uint16_t* ids, const std::uint8_t* matte, const std::uint8_t* matteLow, const float* depth,
                std::size_t count);
    // The layers' depths, in the order of `ids`; NaN for a layer without a pixel it covers whole.
    std::vector<float> Medians(const std::vector<std::uint16_t>& ids);

private:
    std::unordered_map<std::uint16_t, std::vector<float>> byId_;
};

// The depths of a decoded picture's layers, from its planes (the state must have depth).
std::vector<float> LayerDepthsOf(const ConversionState& state);

// Puts the layers in the order they stack, the bottom first: by ID, or by depth (LayerDepths,
// the farthest first, ties by ID, a layer without depth lowest), object 0 lowest where
// `objectZeroLowest`; then, where the materials are kept, into the order the material groups
// give. The shared pixels are stacked again for it. A census takes the depth order alone.
void OrderLayers(ConversionState& state, LayerOrder order, bool objectZeroLowest);

}  // namespace tessary
