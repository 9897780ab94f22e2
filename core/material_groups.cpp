#include "material_groups.h"

#include "layer_names.h"

#include <algorithm>

namespace tessary {

namespace {
constexpr int kMaterials = 256;  // the channel is one byte; 3ds Max uses 0 to 15
}

MaterialGrouping GroupByMaterial(const ConversionState& s) {
    // Each ID's layer index, then each layer's pixels counted by material.
    std::vector<std::int32_t> layerOfId(kIdCount, -1);
    for (std::size_t k = 0; k < s.ObjectIdList.size(); ++k) layerOfId[s.ObjectIdList[k]] = static_cast<std::int32_t>(k);
    std::vector<std::uint32_t> counts(s.ObjectIdList.size() * kMaterials, 0);
    const PixelRect held = s.Frame.Held();
    for (std::int32_t y = held.Top; y < held.Bottom; ++y) {
        const std::size_t row = s.RowOffset(y);
        for (std::int32_t x = held.Left; x < held.Right; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            ++counts[static_cast<std::size_t>(layerOfId[s.ObjectIds[i]]) * kMaterials + s.Extras.Materials[i]];
        }
    }
    const bool backgroundFirst = LayerNames(s).front() == "Background";
    MaterialGrouping grouping;
    std::vector<std::vector<std::int32_t>> byMaterial(kMaterials);
    for (std::int32_t layer = 0; layer < s.LayerCount(); ++layer) {
        const auto* first = counts.data() + static_cast<std::size_t>(layer) * kMaterials;
        const auto material = static_cast<int>(std::max_element(first, first + kMaterials) - first);  // the first of the most
        if (material == 0 || (layer == 0 && backgroundFirst))
            grouping.Ungrouped.push_back(layer);
        else
            byMaterial[static_cast<std::size_t>(material)].push_back(layer);
    }
    for (int material = 1; material < kMaterials; ++material)
        if (!byMaterial[static_cast<std::size_t>(material)].empty())
            grouping.Groups.push_back({material, std::move(byMaterial[static_cast<std::size_t>(material)])});
    return grouping;
}

}  // namespace tessary
