#pragma once

#include "conversion_state.h"

#include <string>

namespace tessary {

// What the user asks of an OpenEXR decode.
struct ExrOptions {
    std::string Cryptomatte;    // the Cryptomatte to take; "" for the default
    std::string Beauty;         // the layer that gives the colour; "" for the render's own
    std::string View;           // of a multi-view file; "" for the default view
    bool LinearColour = false;  // colour kept in linear light
    LayerOrder Order = LayerOrder::Id;  // by coverage, or by the depth channel
    bool CensusOnly = false;    // for a listing: IDs beyond what layers can hold are listed, not refused
};

}  // namespace tessary
