#pragma once

#include "conversion_state.h"

namespace tessary {

// Leaves out of the stack every layer that would show nothing in a file of `sampleBytes` bytes a
// value: none of its pixels covered by more than half an 8-bit level (1), or by more than 1/65535
// (2), such as a Cryptomatte's Remainder made of float noise. Where every layer is such, the
// lowest stays, empty, as the one layer that a picture without any gives.
void LeaveOutEmptyLayers(ConversionState& state, int sampleBytes);

}  // namespace tessary
