#pragma once

#include "growing_array.h"

#include <cstdint>

namespace tessary {

struct ConversionState;

// What a renderer says of the front surface at every pixel: its coverage, and the colour behind
// it (premultiplied), W x H each. Canvas pixels the file does not hold are coverage 0.
struct EdgeChannels {
    GrowingArray<std::uint8_t> Coverage;  // 0..255
    GrowingArray<std::uint8_t> Behind;    // 3 planes: red, green, blue
};

// An edge pixel is shared by two layers (LayerShares): the front object's, which takes the front
// surface's own colour and its coverage, and the layer of the object behind it, which takes the
// colour behind and the rest of the pixel. The stacking rule then makes the lower layer opaque
// there and lets the upper one carry its coverage, so the stack recomposes the pixel.

// Finds the edge pixels to split from the decoded coverage and behind colour, and grows the
// boxes of the layers behind by the pixels they take. A pixel is split where its coverage lies
// strictly between 0 and 255, its matte is whole, and one of its 8 neighbours of another ID lies
// behind the front surface (its Z more negative, where the state has depth): of those, the one
// whose colour is nearest the colour behind is the behind object. Elsewhere a pixel stays whole.
void FindSplitEdges(ConversionState& state, const EdgeChannels& edges);

}  // namespace tessary
