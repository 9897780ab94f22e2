#pragma once

#include <cmath>

namespace tessary {

// Progress positions round to the nearest integer, a value exactly halfway going to the even
// neighbour (12.5 gives 12, 37.5 gives 38).
inline int RoundProgress(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace tessary
