#pragma once

#include "cli_options.h"
#include "converter.h"
#include "rla_loader.h"

#include <string>

namespace tessary {

// Loads one RLA file into `converter` as the options ask (the ID channel, straight colour), and
// gives what the file was. A file that is no render raises ENotARender saying what was found.
RenderSource LoadForConversion(Converter& converter, const std::string& input, const CliOptions& options);

}  // namespace tessary
