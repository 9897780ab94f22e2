#pragma once

#include "cli_options.h"
#include "conversion_state.h"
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

// The --list report of one input in the chosen format, ending with a newline.
std::string CensusReport(const std::string& input, const ConversionState& state, const RlaSource& source, ListFormat format);
// What --format=tsv prints once, before the first report.
extern const char* const kTsvHeader;

// `text` as a JSON string; a byte that is not part of valid UTF-8 becomes \udcXX, as Python's
// surrogateescape reads it back.
std::string JsonString(const std::string& text);
// `text` as a TSV field: backslash, tab, CR and LF as \\, \t, \r, \n.
std::string TsvField(const std::string& text);

}  // namespace tessary
