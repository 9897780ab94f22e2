#pragma once

#include "conversion_state.h"
#include "listing.h"
#include "rla_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

struct IdCount {
    int Id;
    std::uint64_t Pixels;
    std::string Name;  // of the ID's layer: Background, Object0009, or a node's name
    float Depth;       // the layer's median Z; NaN where unknown
};

// Each object ID present, in the order the layers stack, with its number of pixels and depth;
// after a census-only decode.
std::vector<IdCount> CountPixels(const ConversionState& state, const RlaSource& source);

// The --list report of an RLA render as text, ending with a newline.
std::string CensusText(const std::string& input, const ConversionState& state, const RlaSource& source);
// And as the record JSON and TSV print; `format` is what a conversion would write.
Listing CensusListing(const std::string& input, const ConversionState& state, const RlaSource& source, const std::string& format);

}  // namespace tessary
