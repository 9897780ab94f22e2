#include "cli_options.h"

#include <algorithm>
#include <thread>

namespace tessary {

const char* const kUsageText =
    "Usage: tessary-convert [options] INPUT.rla...\n"
    "Splits each RLA render into a layered PSD with one layer per object ID.\n"
    "\n"
    "  -o FILE                  write the PSD to FILE (one input only)\n"
    "  -d DIR                   write the PSDs into folder DIR\n"
    "  -b, --force-background   make the layer of object 0 an opaque copy of the picture\n"
    "      --compact            smaller file: layers cropped to their objects, runs packed,\n"
    "                           the picture itself as the merged image\n"
    "      --list               decode only; print the size and each object ID's pixel count\n"
    "  -j, --jobs N             convert N files at once (default: one per processor core)\n"
    "  -q, --quiet              no progress display\n"
    "  -h, --help               show this text\n"
    "      --version            show the version\n"
    "\n"
    "Each PSD is written next to its input with the extension replaced by .psd.\n"
    "Exit status: 0 all inputs converted, 1 some failed, 2 usage error.\n";

namespace {
unsigned ParseJobs(const std::string& text) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) < 1)
        throw UsageError("-j takes a number of jobs from 1 to 9999, not \"" + text + "\"");
    return static_cast<unsigned>(std::stoi(text));
}
}  // namespace

CliOptions ParseArguments(const std::vector<std::string>& arguments) {
    CliOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError("option " + argument + " needs a value");
            return arguments[++i];
        };
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            options.Inputs.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-o" || argument == "--output") {
            options.Output = value();
        } else if (argument == "-d" || argument == "--output-dir") {
            options.OutputDir = value();
        } else if (argument == "-j" || argument == "--jobs") {
            options.Jobs = ParseJobs(value());
        } else if (argument.starts_with("-j") && argument.size() > 2) {
            options.Jobs = ParseJobs(argument.substr(2));
        } else if (argument == "-b" || argument == "--force-background") {
            options.ForceBackground = true;
        } else if (argument == "--compact") {
            options.Compact = true;
        } else if (argument == "--list") {
            options.List = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.Quiet = true;
        } else if (argument == "-h" || argument == "--help") {
            options.Help = true;
        } else if (argument == "--version") {
            options.Version = true;
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    if (options.Jobs == 0) options.Jobs = std::max(1U, std::thread::hardware_concurrency());
    if (options.Help || options.Version) return options;
    if (options.Inputs.empty()) throw UsageError("no input file given");
    if (!options.Output.empty() && options.Inputs.size() > 1) throw UsageError("-o names one output, but there are several inputs");
    if (!options.Output.empty() && !options.OutputDir.empty()) throw UsageError("-o and -d cannot be used together");
    return options;
}

std::string OutputPathFor(const std::string& input, const CliOptions& options) {
    if (!options.Output.empty()) return options.Output;
    const auto slash = input.find_last_of('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += ".psd";
    if (!options.OutputDir.empty()) {
        const std::string& dir = options.OutputDir;
        return dir.back() == '/' ? dir + name : dir + "/" + name;
    }
    return slash == std::string::npos ? name : input.substr(0, slash + 1) + name;
}

}  // namespace tessary
