#pragma once

#include "layer_stack.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessary {

// A layer's part of a pixel that several layers hold: an edge pixel that two layers share, or a
// pixel that several Cryptomatte IDs cover. Pixels that one layer holds whole come through the
// ID runs instead, with the matte as their coverage.
struct LayerShare {
    std::uint32_t Index = 0;  // on the canvas, row by row
    std::uint16_t Id = 0;     // the layer's object ID
    std::uint16_t Coverage = 0;  // 16 bits: the share of the pixel the object covers
    std::uint16_t Alpha = 0;     // 16 bits: the layer's transparency there, from StackParts
    std::array<std::uint16_t, 3> Colour{};  // 16 bits, straight: red, green, blue
};

// What the layers above object 0's show of a shared pixel: their coverage, and their colour
// times it, 16-bit values. The opaque forced background fills the rest of the picture.
struct OverBackground {
    std::uint32_t Index = 0;
    double Coverage = 0;
    std::array<double, 3> Shown{};
};

// Every share of a picture, for each object ID in canvas order.
class LayerShares {
public:
    void Clear();
    bool Empty() const { return shares_.empty(); }
    // Adds a share with its coverage and colour. Index() then stacks each pixel, the layers in
    // the order of `rank` (by ID: its place in the stack, 0 at the bottom; by ID itself when
    // empty), and sorts the shares by layer. It may be called again for another order.
    void Add(const LayerShare& share) { shares_.push_back(share); }
    void Index(const std::vector<std::uint32_t>& rank = {});

    // The shares of layer `id` with canvas indices from `first` to `last` - 1.
    template <typename Visit>
    void ForEach(std::uint16_t id, std::uint32_t first, std::uint32_t last, Visit visit) const {
        if (shares_.empty()) return;
        const LayerShare* end = shares_.data() + layerStart_[id + 1U];
        for (const LayerShare* at = LowerBound(id, first); at != end && at->Index < last; ++at) visit(*at);
    }
    // The shared pixels with canvas indices from `first` to `last` - 1, in canvas order, with what
    // the layers above object 0's show of them.
    template <typename Visit>
    void ForEachOverBackground(std::uint32_t first, std::uint32_t last, Visit visit) const {
        const OverBackground* at = OverBackgroundFrom(first);
        for (const OverBackground* end = overBackground_.data() + overBackground_.size(); at != end && at->Index < last; ++at)
            visit(*at);
    }

private:
    void StackPixel(std::size_t first, std::size_t last, const std::vector<std::uint32_t>& rank);
    const LayerShare* LowerBound(std::uint16_t id, std::uint32_t index) const;
    const OverBackground* OverBackgroundFrom(std::uint32_t index) const;

    std::vector<LayerShare> shares_;
    std::vector<std::uint32_t> layerStart_;  // by ID: where its shares start; one past the last ID too
    std::vector<OverBackground> overBackground_;  // by pixel, in canvas order
    std::vector<StackedPart> parts_;              // one pixel's, while stacking
};

}  // namespace tessary
