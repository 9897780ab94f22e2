#pragma once

#include <string>

namespace tessary {

// What the user asks of an OpenEXR decode.
struct ExrOptions {
    std::string Cryptomatte;    // the Cryptomatte to take; "" for the default
    bool LinearColour = false;  // colour kept in linear light
};

}  // namespace tessary
