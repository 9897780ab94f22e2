#pragma once

#include "converter.h"

#include <string>

namespace tessary {

// Loads one RLA file into `converter`. A file that is no render raises ENotARender saying
// what was found.
void LoadForConversion(Converter& converter, const std::string& input);

}  // namespace tessary
