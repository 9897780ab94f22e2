#include "layer_shares.h"

#include "layer_stack.h"
#include "object_boxes.h"

#include <algorithm>
#include <cmath>

namespace tessary {

void LayerShares::Clear() {
    shares_.clear();
    layerStart_.clear();
    overBackground_.clear();
}

// The shares_[first, last) of one pixel: bottom layer first, each given its transparency by the
// stacking rule; and what the layers above object 0's show there.
void LayerShares::StackPixel(std::size_t first, std::size_t last, const std::vector<std::uint32_t>& rank) {
    const auto place = [&rank](const LayerShare& share) { return rank.empty() ? std::uint32_t{share.Id} : rank[share.Id]; };
    std::sort(shares_.begin() + static_cast<std::ptrdiff_t>(first), shares_.begin() + static_cast<std::ptrdiff_t>(last),
              [&place](const LayerShare& a, const LayerShare& b) { return place(a) < place(b); });
    const std::size_t count = last - first;
    std::vector<StackedPart>& parts = parts_;
    parts.assign(count, {});
    for (std::size_t k = 0; k < count; ++k) parts[k].Coverage = shares_[first + k].Coverage / 65535.0;
    StackParts(parts);
    OverBackground over{shares_[first].Index};
    for (std::size_t k = 0; k < count; ++k) {
        LayerShare& share = shares_[first + k];
        share.Alpha = static_cast<std::uint16_t>(std::lround(parts[k].Alpha * 65535.0));
        if (share.Id == 0) continue;
        over.Coverage += parts[k].Coverage;
        for (int c = 0; c < 3; ++c) over.Shown[c] += parts[k].Coverage * share.Colour[c];
    }
    overBackground_.push_back(over);
}

// Each pixel stacked, then a counting sort by ID, which keeps each layer's shares in canvas order.
void LayerShares::Index(const std::vector<std::uint32_t>& rank) {
    overBackground_.clear();
    // A pixel's shares together, pixels in canvas order.
    std::stable_sort(shares_.begin(), shares_.end(), [](const LayerShare& a, const LayerShare& b) { return a.Index < b.Index; });
    for (std::size_t first = 0, last = 0; first < shares_.size(); first = last) {
        for (last = first + 1; last < shares_.size() && shares_[last].Index == shares_[first].Index;) ++last;
        StackPixel(first, last, rank);
    }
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

const OverBackground* LayerShares::OverBackgroundFrom(std::uint32_t index) const {
    return std::lower_bound(overBackground_.data(), overBackground_.data() + overBackground_.size(), index,
                            [](const OverBackground& pixel, std::uint32_t i) { return pixel.Index < i; });
}

}  // namespace tessary
