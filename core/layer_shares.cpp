#include "layer_shares.h"

#include "object_boxes.h"

#include <algorithm>

namespace tessary {

void LayerShares::Clear() {
    shares_.clear();
    layerStart_.clear();
}

// A counting sort by ID, which keeps each layer's shares in canvas order.
void LayerShares::Index() {
    layerStart_.assign(kIdCount + 1, 0);
    for (const LayerShare& share : shares_) ++layerStart_[share.Id + 1U];
    for (std::size_t id = 1; id < layerStart_.size(); ++id) layerStart_[id] += layerStart_[id - 1];
    std::vector<LayerShare> sorted(shares_.size());
    std::vector<std::uint32_t> next(layerStart_.begin(), layerStart_.end() - 1);
    for (const LayerShare& share : shares_) sorted[next[share.Id]++] = share;
    shares_ = std::move(sorted);
}

const LayerShare* LayerShares::LowerBound(std::uint16_t id, std::uint32_t index) const {
    return std::lower_bound(shares_.data() + layerStart_[id], shares_.data() + layerStart_[id + 1U], index,
                            [](const LayerShare& share, std::uint32_t i) { return share.Index < i; });
}

}  // namespace tessary
