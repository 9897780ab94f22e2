#include "material_groups.h"

#include "layer_names.h"

namespace tessary {

namespace {
constexpr int kMaterials = 256;  // the channel is one byte; 3ds Max uses 0 to 15

MaterialTally TallyPlanes(const ConversionState& s) {
    MaterialTally tally;
    const PixelRect held = s.Frame.Held();
    std::vector<std::uint16_t> ids(static_cast<std::size_t>(held.Width()));
    for (std::int32_t y = held.Top; y < held.Bottom; ++y) {
        const std::size_t at = s.RowOffset(y) + static_cast<std::size_t>(held.Left);
        s.Ids.ExpandRow(y, held.Left, held.Right, ids.data());
        TallyMaterialRow(ids.data(), s.Extras.Materials.Data() + at, ids.size(), tally);
    }
    return tally;
}
}  // namespace

void TallyMaterialRow(const std::uint16_t* ids, const std::uint8_t* materials, std::size_t count, MaterialTally& tally) {
    for (std::size_t x = 0; x < count;) {
        std::size_t end = x + 1;
        while (end < count && ids[end] == ids[x] && materials[end] == materials[x]) ++end;
        tally[(std::uint32_t{ids[x]} << 8) | materials[x]] += end - x;
        x = end;
    }
}

MaterialGrouping GroupByMaterial(const ConversionState& s) {
    const MaterialTally planes = s.Census ? MaterialTally{} : TallyPlanes(s);
    const MaterialTally& tally = s.Census ? s.Census->Materials : planes;
    // Each layer's material: the most pixels, a tie to the lowest; a layer without any is of 0.
    std::vector<std::int32_t> layerOfId(kIdCount, -1);
    for (std::size_t k = 0; k < s.ObjectIdList.size(); ++k) layerOfId[s.ObjectIdList[k]] = static_cast<std::int32_t>(k);
    std::vector<int> material(s.ObjectIdList.size(), 0);
    std::vector<std::uint64_t> most(s.ObjectIdList.size(), 0);
    for (const auto& [key, pixels] : tally) {
        const std::int32_t layer = layerOfId[key >> 8];
        if (layer < 0) continue;
        const auto k = static_cast<std::size_t>(layer);
        const int m = static_cast<int>(key & 0xFF);
        if (pixels > most[k] || (pixels == most[k] && m < material[k])) {
            most[k] = pixels;
            material[k] = m;
        }
    }
    MaterialGrouping grouping;
    std::vector<std::vector<std::int32_t>> byMaterial(kMaterials);
    for (std::int32_t layer = 0; layer < s.LayerCount(); ++layer) {
        const int m = material[static_cast<std::size_t>(layer)];
        if (m == 0 || s.LayerNames[static_cast<std::size_t>(layer)] == "Background")
            grouping.Ungrouped.push_back(layer);
        else
            byMaterial[static_cast<std::size_t>(m)].push_back(layer);
    }
    for (int m = 1; m < kMaterials; ++m)
        if (!byMaterial[static_cast<std::size_t>(m)].empty())
            grouping.Groups.push_back({m, std::move(byMaterial[static_cast<std::size_t>(m)])});
    return grouping;
}

}  // namespace tessary
