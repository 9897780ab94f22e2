#pragma once

#include "exr_options.h"
#include "rla_options.h"

namespace tessary {

// What the user asks of a decode; each reader takes the requests of its format.
struct DecodeOptions {
    RlaOptions Rla;
    ExrOptions Exr;
    // Bytes a value of the PSD the decode is for: a Cryptomatte layer too faint to show in it is
    // left out. An RLA layer is never: it holds its pixels' colour even where their matte is 0.
    int SampleBytes = 1;
};

}  // namespace tessary
