#pragma once

#include "cli_options.h"
#include "converter.h"

#include <string>

namespace tessary {

// Loads one RLA file into `converter`; a file that fails the format test raises an error
// with the message "File Type Not Supported".
void LoadForConversion(Converter& converter, const std::string& input);

// The --list report: size, then each object ID with its pixel count, one per line.
std::string CensusReport(const std::string& input, const ConversionState& state);

}  // namespace tessary
