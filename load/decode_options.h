#pragma once

#include "exr_options.h"
#include "rla_options.h"

namespace tessary {

// What the user asks of a decode; each reader takes the requests of its format.
struct DecodeOptions {
    RlaOptions Rla;
    ExrOptions Exr;
};

}  // namespace tessary
