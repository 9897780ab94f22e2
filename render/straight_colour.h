#pragma once

#include "conversion_state.h"

namespace tessary {

// How a file stores its colour: multiplied by the matte (most renderers), or not (3ds Max's 'A').
enum class ColourStorage { Premultiplied, Straight };

// Keeps the layers' straight colour where it differs from the picture (under a soft matte), so
// that the colour planes hold the picture premultiplied however the file stored it. Stored
// premultiplied, the straight colour is each colour divided by the matte in 16 bits and rounded
// to nearest, so that 8-bit output is the high byte of the 16-bit result (0x0180 over 0x0200
// gives 0xBFFF, so 191); kept as stored where the matte is 0, and at most white where colour
// exceeds the matte. Stored straight, it is the stored colour, and the picture that colour
// times the matte, rounded to nearest.
void SeparateStraightColour(ConversionState& state, ColourStorage storage);

}  // namespace tessary
