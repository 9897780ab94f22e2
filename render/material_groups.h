#pragma once

#include "conversion_state.h"

#include <cstdint>
#include <vector>

namespace tessary {

// One layer group: a material effects ID and its layers, as indices into ObjectIdList, in order.
struct MaterialGroup {
    int Material = 0;
    std::vector<std::int32_t> Layers;
};

// The layers sorted into groups by material: each layer goes by the material its own pixels
// carry most (a tie to the lowest). Material 0 and the "Background" layer stay outside any group.
struct MaterialGrouping {
    std::vector<std::int32_t> Ungrouped;  // in order
    std::vector<MaterialGroup> Groups;    // in material order
};

// Needs the material channel (Extras.HasMaterials): from the planes, or from the census
// after a census-only decode.
MaterialGrouping GroupByMaterial(const ConversionState& state);

// Adds a row of IDs and their materials to `tally`, a run of equal pairs at a time.
void TallyMaterialRow(const std::uint16_t* ids, const std::uint8_t* materials, std::size_t count, MaterialTally& tally);

}  // namespace tessary
