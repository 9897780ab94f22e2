#pragma once

#include "conversion_state.h"
#include "cryptomatte_layers.h"
#include "listing.h"

#include <string>

namespace tessary {

// The --list report of a Cryptomatte image as text: its Cryptomattes, then each ID of the chosen
// one with its name and total coverage in pixels, in the layers' order (the largest first).
std::string CryptomatteText(const std::string& input, const ConversionState& state, const CryptomatteSummary& c);
// And as the record JSON and TSV print; `format` is what a conversion would write.
Listing CryptomatteListing(const std::string& input, const ConversionState& state, const CryptomatteSummary& c,
                           const std::string& format);

}  // namespace tessary
