#include "layer_order.h"

#include "material_groups.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace tessary {

void DepthTally::AddRow(const std::uint16_t* ids, const std::uint8_t* matte, const std::uint8_t* matteLow, const float* depth,
                        std::size_t count) {
    std::vector<float>* run = nullptr;
    std::uint16_t runId = 0;
    for (std::size_t x = 0; x < count; ++x) {
        if (matte[x] != 255 || (matteLow && matteLow[x] != 255) || !std::isfinite(depth[x])) continue;
        // One lookup for a run of one ID.
        if (!run || ids[x] != runId) {
            runId = ids[x];
            run = &byId_[runId];
        }
        run->push_back(depth[x]);
    }
}

std::vector<float> DepthTally::Medians(const std::vector<std::uint16_t>& ids) {
    std::vector<float> medians;
    for (const std::uint16_t id : ids) {
        std::vector<float>& z = byId_[id];
        if (z.empty()) {
            medians.push_back(std::nanf(""));
            continue;
        }
        // The lower median of an even count: a depth the layer has.
        const auto middle = z.begin() + static_cast<std::ptrdiff_t>((z.size() - 1) / 2);
        std::nth_element(z.begin(), middle, z.end());
        medians.push_back(*middle);
    }
    return medians;
}

std::vector<float> LayerDepthsOf(const ConversionState& s) {
    DepthTally tally;
    const PixelRect held = s.Frame.Held();
    std::vector<std::uint16_t> ids(static_cast<std::size_t>(held.Width()));
    for (std::int32_t y = held.Top; y < held.Bottom; ++y) {
        const std::size_t at = s.RowOffset(y) + static_cast<std::size_t>(held.Left);
        s.Ids.ExpandRow(y, held.Left, held.Right, ids.data());
        tally.AddRow(ids.data(), s.Plane(kMatteSlot) + at, s.LowBytesKept ? s.LowBytes.Data() + kMatteSlot * s.PixelCount() + at : nullptr,
                     s.Extras.Depth.Data() + at, static_cast<std::size_t>(held.Width()));
    }
    return tally.Medians(s.ObjectIdList);
}

namespace {

// The layers' positions, bottom first, in the order the material groups give them.
std::vector<std::size_t> GroupOrder(const ConversionState& s) {
    const MaterialGrouping grouping = GroupByMaterial(s);
    std::vector<std::size_t> order(grouping.Ungrouped.begin(), grouping.Ungrouped.end());
    for (const MaterialGroup& group : grouping.Groups) order.insert(order.end(), group.Layers.begin(), group.Layers.end());
    return order;
}

template <typename T>
void Permute(std::vector<T>& values, const std::vector<std::size_t>& order) {
    if (values.empty()) return;
    std::vector<T> permuted;
    for (const std::size_t k : order) permuted.push_back(values[k]);
    values = std::move(permuted);
}

void Apply(ConversionState& s, const std::vector<std::size_t>& order) {
    Permute(s.ObjectIdList, order);
    Permute(s.LayerNames, order);
    Permute(s.LayerDepths, order);
}

}  // namespace

void OrderLayers(ConversionState& s, LayerOrder order, bool objectZeroLowest) {
    const std::size_t layers = s.ObjectIdList.size();
    std::vector<std::size_t> byDepth(layers);
    std::iota(byDepth.begin(), byDepth.end(), std::size_t{0});
    if (order == LayerOrder::Depth) {
        // The farthest first: the most negative Z, a layer without depth before every other.
        const auto key = [&](std::size_t k) {
            const float z = s.LayerDepths[k];
            const bool pinned = objectZeroLowest && s.ObjectIdList[k] == 0;
            return std::tuple{!pinned, !std::isnan(z), std::isnan(z) ? 0.0F : z, s.ObjectIdList[k]};
        };
        std::stable_sort(byDepth.begin(), byDepth.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
        Apply(s, byDepth);
    }
    s.Order = order;
    if (s.Census) return;
    if (s.Extras.HasMaterials) Apply(s, GroupOrder(s));
    if (s.Shares.Empty()) return;
    std::vector<std::uint32_t> rank(kIdCount, 0);
    for (std::size_t k = 0; k < layers; ++k) rank[s.ObjectIdList[k]] = static_cast<std::uint32_t>(k);
    s.Shares.Index(rank);
}

}  // namespace tessary
