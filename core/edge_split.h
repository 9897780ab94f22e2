#pragma once

namespace tessary {

struct ConversionState;

// An edge pixel is shared by two layers (LayerShares): the front object's, which takes the front
// surface's own colour and its coverage, and the layer of the object behind it, which takes the
// colour behind and the rest of the pixel. The stacking rule then makes the lower layer opaque
// there and lets the upper one carry its coverage, so the stack recomposes the pixel.

// Finds the edge pixels to split from the decoded coverage and behind colour, and grows the
// boxes of the layers behind by the pixels they take. A pixel is split where its coverage lies
// strictly between 0 and 255, its matte is whole, and one of its 8 neighbours has another ID:
// the behind object is the neighbour of another ID with the highest coverage.
void FindSplitEdges(ConversionState& state);

}  // namespace tessary
