#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessary {

// A pixel that a layer holds other than through the ID plane: an edge pixel that two layers
// share, or a pixel that several Cryptomatte IDs cover. It gives the layer's 16-bit
// transparency and colour there.
struct LayerShare {
    std::uint32_t Index = 0;  // on the canvas, row by row
    std::uint16_t Id = 0;     // the layer's object ID
    std::uint16_t Alpha = 0;
    std::array<std::uint16_t, 3> Colour{};  // red, green, blue
    // An edge over object 0: where that layer is the opaque forced background, which shows the
    // whole pixel, the front layer keeps the pixel as the ID plane gives it.
    bool OverObjectZero = false;
};

// Every share of a picture, for each object ID in canvas order.
class LayerShares {
public:
    void Clear();
    bool Empty() const { return shares_.empty(); }
    std::size_t Count() const { return shares_.size(); }
    // Adds a share; they come in canvas order. Index() then sorts them by layer.
    void Add(const LayerShare& share) { shares_.push_back(share); }
    void Index();

    // The shares of layer `id` with canvas indices from `first` to `last` - 1.
    template <typename Visit>
    void ForEach(std::uint16_t id, std::uint32_t first, std::uint32_t last, Visit visit) const {
        if (shares_.empty()) return;
        const LayerShare* end = shares_.data() + layerStart_[id + 1U];
        for (const LayerShare* at = LowerBound(id, first); at != end && at->Index < last; ++at) visit(*at);
    }

private:
    const LayerShare* LowerBound(std::uint16_t id, std::uint32_t index) const;

    std::vector<LayerShare> shares_;
    std::vector<std::uint32_t> layerStart_;  // by ID: where its shares start; one past the last ID too
};

}  // namespace tessary
