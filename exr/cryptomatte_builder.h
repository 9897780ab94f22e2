#pragma once

#include "conversion_state.h"
#include "cryptomatte_layers.h"
#include "cryptomatte_manifest.h"

#include <array>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tessary {

// Pixels of no layer in the ID runs of a Cryptomatte image: empty, or held by several layers
// through LayerShares. Layer IDs stay below it, since a PSD holds far fewer layers.
constexpr std::uint16_t kNoLayer = 0xFFFF;

// A pixel's coverage by one layer; Layer is the layer's place in the stack, the lowest first.
struct LayerCoverage {
    std::uint16_t Layer = 0;
    double Value = 0;
};

// The layer below every object, which takes what the coverages leave of the pixel's alpha.
constexpr std::uint16_t kRemainderLayer = 0;

// Fits one pixel's coverages (layers above kRemainderLayer, in ascending order, none twice) to
// the beauty's `alpha`: coverages that add up to more than alpha are scaled down to it, and what
// they leave of it goes to kRemainderLayer, first. Coverages too small for a 16-bit level are
// left out.
void FitCoverages(std::vector<LayerCoverage>& pixel, double alpha);

// One held row of a Cryptomatte image, from its first held column: the beauty (premultiplied,
// linear; all null without one, Alpha null for an opaque one) and each rank's IDs and coverage.
struct CryptomatteRow {
    const float *Red = nullptr, *Green = nullptr, *Blue = nullptr, *Alpha = nullptr;
    std::vector<const float*> Ids, Coverages;
    const float* Depth = nullptr;  // the depth channel's distances, where the layers go by depth
};

// Fills a conversion state from a Cryptomatte image's rows, so that the PSD writers see one
// layer per ID: pixels that one layer holds whole go to the ID runs, those that several
// layers share to LayerShares with their coverage, which the stacking rule turns into transparency.
class CryptomatteBuilder {
public:
    // `census`: for a listing, which takes an image of more IDs than layers can hold.
    CryptomatteBuilder(ConversionState& state, CryptomatteSummary& summary, bool linearColour, bool census)
        : state_(state), summary_(summary), linear_(linearColour), census_(census) {}

    // Sizes the planes for `frame`, every canvas pixel empty.
    void Begin(const FrameGeometry& frame, bool hasBeauty);
    void AddRow(std::int32_t canvasRow, const CryptomatteRow& row);
    // Orders the layers, stacks every pixel and takes the census, and the layers' depths where
    // the rows came with depth; names from `manifest`, or the ID's hex digits. A beauty that is 0
    // everywhere counts as none, in the summary too. More IDs than layers can hold are refused
    // with the PSD's limit, or for a census only ordered (the summary is then Unlayered).
    void Finish(const CryptomatteManifest& manifest);

private:
    struct Pair {
        std::uint32_t Id;
        float Coverage;
    };
    // The pixel's straight colour and its alpha, and the picture they make, premultiplied.
    void PutPixel(std::size_t index, const std::array<std::uint16_t, 3>& straight, std::uint16_t alpha);
    std::array<std::uint16_t, 3> Straight(std::size_t index) const;
    void OrderByCoverage(const CryptomatteManifest& manifest);
    void StackPixel(std::size_t heldIndex, std::size_t canvasIndex, bool beauty);
    void KeepStraightColour();
    void TakeCensus();
    void TakeDepths();

    ConversionState& state_;
    CryptomatteSummary& summary_;
    bool linear_;
    bool census_;
    bool hasBeauty_ = false, beautySeen_ = false;
    std::vector<Pair> pairs_;              // every held pixel's non-zero IDs, row by row
    std::vector<std::size_t> pairsEnd_;    // by held pixel: where its pairs end in pairs_
    std::unordered_map<std::uint32_t, double> totals_;  // coverage by ID
    std::unordered_map<std::uint32_t, std::uint16_t> layerOf_;
    std::vector<LayerCoverage> pixel_;
    std::vector<std::uint16_t> idRow_;  // the layer that holds each pixel of the row being stacked whole
    std::vector<std::array<std::uint16_t, 3>> straight_;  // by canvas pixel, until the picture keeps what differs
    std::vector<float> depth_;  // by held pixel, where rows come with depth: Z negated, the nearest the largest
};

// The colour that Cryptomatte previews give an ID where there is no beauty: bits 16 to 23 of
// the ID red, 8 to 15 green, 0 to 7 blue, as 8-bit values widened to 16 bits.
std::array<std::uint16_t, 3> IdColour(std::uint32_t id);

// A linear value 0..1 in 16 bits, encoded with the sRGB transfer function unless `linear`;
// out of range and NaN are clamped.
std::uint16_t EncodeColour(float value, bool linear);

}  // namespace tessary
