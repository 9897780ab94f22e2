#pragma once

#include "cli_options.h"
#include "conversion_state.h"
#include "cryptomatte_layers.h"

#include <string>

namespace tessary {

// The --list report of a Cryptomatte image: its Cryptomattes, then each ID of the chosen one
// with its name and total coverage in pixels, in the layers' order (the largest first).
std::string CryptomatteReport(const std::string& input, const ConversionState& state, const CryptomatteSummary& c, ListFormat format);
// What --format=tsv prints before the first Cryptomatte report.
extern const char* const kCryptomatteTsvHeader;

}  // namespace tessary
