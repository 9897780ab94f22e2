#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessary {

struct ConversionState;

// An edge pixel shared by two layers: the front object's, which takes the front surface's own
// colour, and the layer of the object behind it, which takes the colour behind. Whichever layer
// lies lower is opaque there, the upper one carries the coverage, so the stack recomposes the
// pixel and hiding the front object leaves no crack.
struct SplitPixel {
    std::uint32_t Index = 0;                // on the canvas, row by row
    std::uint16_t Front = 0, Behind = 0;    // object IDs
    std::uint16_t FrontAlpha = 0, BehindAlpha = 0;  // 16-bit transparency in each layer
    std::array<std::uint16_t, 3> FrontColour{};     // 16-bit red, green, blue
    std::array<std::uint16_t, 3> BehindColour{};
};

// Every split pixel of a picture, and for each object ID the split pixels its layer takes part
// in, in canvas order.
class EdgeSplits {
public:
    void Clear();
    bool Empty() const { return pixels_.empty(); }
    std::size_t Count() const { return pixels_.size(); }
    // Adds a pixel; pixels come in canvas order. Index() then sorts them by layer.
    void Add(const SplitPixel& pixel) { pixels_.push_back(pixel); }
    void Index();

    // The split pixels of layer `id` with canvas indices from `first` to `last` - 1.
    template <typename Visit>
    void ForEach(std::uint16_t id, std::uint32_t first, std::uint32_t last, Visit visit) const {
        if (pixels_.empty()) return;
        const std::uint32_t* begin = byLayer_.data() + layerStart_[id];
        const std::uint32_t* end = byLayer_.data() + layerStart_[id + 1U];
        const std::uint32_t* at = LowerBound(begin, end, first);
        for (; at != end && pixels_[*at].Index < last; ++at) visit(pixels_[*at]);
    }

private:
    const std::uint32_t* LowerBound(const std::uint32_t* begin, const std::uint32_t* end, std::uint32_t index) const;

    std::vector<SplitPixel> pixels_;
    std::vector<std::uint32_t> byLayer_;     // indices into pixels_, grouped by ID, each group in canvas order
    std::vector<std::uint32_t> layerStart_;  // by ID: where its group starts in byLayer_; one past the last ID too
};

// Finds the edge pixels to split from the decoded coverage and behind colour, and grows the
// boxes of the layers behind by the pixels they take. A pixel is split where its coverage lies
// strictly between 0 and 255, its matte is whole, and one of its 8 neighbours has another ID:
// the behind object is the neighbour of another ID with the highest coverage.
void FindSplitEdges(ConversionState& state);

}  // namespace tessary
