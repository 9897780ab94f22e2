#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {

struct CliOptions {
    std::vector<std::string> Inputs;
    std::string Output;     // -o: the one output file
    std::string OutputDir;  // -d: folder for all outputs
    unsigned Jobs = 0;      // -j: conversions at once; 0 until parsed, then at least 1
    bool ForceBackground = false;
    bool Compact = false;  // cropped layers, PackBits runs, the picture as the merged image
    bool List = false;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options may stand before or after the inputs; "--" ends the options.
CliOptions ParseArguments(const std::vector<std::string>& arguments);

// The PSD written for `input`: beside it with the extension replaced by ".psd", in the
// output folder when there is one, or the one output file named with -o.
std::string OutputPathFor(const std::string& input, const CliOptions& options);

extern const char* const kUsageText;

}  // namespace tessary
