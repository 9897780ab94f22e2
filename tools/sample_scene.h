#pragma once

#include "rla_encoder.h"

namespace tessary {

// A render-like picture: a shaded backdrop (object 0) and `objects` discs with soft edges,
// object IDs 1 to `objects`, later ones overlapping earlier ones.
RlaImage MakeSampleScene(std::int32_t width, std::int32_t height, int objects);

}  // namespace tessary
