#pragma once

#include <cmath>

namespace tessary {

// Progress positions round to the nearest integer, a value exactly halfway going to the even
// neighbour (12.5 gives 12, 37.5 gives 38).
inline int RoundProgress(double value) { return static_cast<int>(std::nearbyint(value)); }

// The total position before layer L of a save is this step times L. With two layers the usual
// step would divide by zero; halfway is where the second one begins.
inline double LayerProgressStep(int lastIdIndex) { return lastIdIndex == 1 ? 50.0 : 50.0 / (lastIdIndex - 1); }

}  // namespace tessary
