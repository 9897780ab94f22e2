#pragma once

#include "conversion_state.h"

namespace tessary {

// Fills the state's straight colour planes from its premultiplied colour: each colour divided
// by the matte in 16 bits and rounded to nearest, so that 8-bit output is the high byte of the
// 16-bit result (0x0180 over 0x0200 gives 0xBFFF, so 191); kept as stored where the matte is 0,
// and at most white where colour exceeds the matte.
void DivideColourByMatte(ConversionState& state);

}  // namespace tessary
