#pragma once

#include "conversion_state.h"
#include "psd_blocks.h"
#include "rla_header.h"

#include <optional>

#include <stdexcept>
#include <string>
#include <vector>

namespace tessary {

enum class ListFormat { Text, Json, Tsv };

struct CliOptions {
    std::vector<std::string> Inputs;  // "-" is standard input
    std::string Output;     // -o: the one output file; "-" is standard output
    std::string OutputDir;  // -d: folder for all outputs
    bool NoClobber = false; // -n: an output that exists is left alone, its input skipped
    unsigned Jobs = 0;      // -j: conversions at once; 0 until parsed, then at least 1
    IdChannelRequest IdChannel;  // --id-channel
    bool ForceBackground = false;
    bool Premultiplied = false;  // layers keep the file's premultiplied colour
    bool SplitEdges = true;      // --edges=split: edge pixels shared between front and behind layers
    bool NoDepthChannel = false; // no "Depth" channel from 3ds Max's Z
    bool GroupByMaterial = false;  // --group=material
    LayerOrder Order = LayerOrder::Id;  // --order
    int Depth = 8;               // bits per channel of the PSD: 8 or 16
    std::string Cryptomatte;     // --cryptomatte: which of an OpenEXR file's Cryptomattes
    std::string Beauty;          // --beauty: the OpenEXR layer that gives the colour
    std::string View;            // --view: which view of a multi-view OpenEXR file
    bool Linear = false;         // --linear: an OpenEXR file's colour stays linear
    std::vector<std::string> RlaOnlyGiven;  // the options given that only an RLA render uses
    std::vector<std::string> ExrOnlyGiven;  // and those that only an OpenEXR image uses
    bool Compact = false;  // cropped layers, PackBits runs, the picture as the merged image
    bool List = false;
    ListFormat Format = ListFormat::Text;
    std::optional<DocumentFormat> Document;  // --format of a conversion: psd or psb, where the user says
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GNU-style options (--output=FILE, -oFILE, -bq, "--" ends the options), before or after the
// inputs. A usage error raises UsageError with a one-line message.
CliOptions ParseArguments(const std::vector<std::string>& arguments);

// The PSD written for `input`: beside it with the extension replaced by ".psd", in the
// output folder when there is one, or the one output file named with -o.
std::string OutputPathFor(const std::string& input, const CliOptions& options);

// What a conversion of `state` writes, as --list names it: "psb" where the canvas passes a PSD's
// 30,000 pixels, else "psd". (A file that even the compact form could not hold in 2 GB turns
// out only when written: the listing decodes no pixels to bound it.)
std::string OutputFormatName(const ConversionState& state);

// Every long option, as --help lists them.
extern const char* const kUsageText;

}  // namespace tessary
