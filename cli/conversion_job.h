#pragma once

#include "converter.h"

#include <string>

namespace tessary {

// Loads one RLA file into `converter`, taking the IDs from `idChannel`. A file that is no
// render raises ENotARender saying what was found.
void LoadForConversion(Converter& converter, const std::string& input, const IdChannelRequest& idChannel);

}  // namespace tessary
