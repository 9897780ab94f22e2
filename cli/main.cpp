#include "batch.h"
#include "cli_options.h"
#include "console.h"
#include "file_patterns.h"
#include "input_file.h"
#include "messages.h"
#include "output_folder.h"
#include "program_entry.h"
#include "temporary_files.h"

#include <cstdio>

using namespace tessary;

namespace {

int ReportUsageError(const std::string& message) {
    WriteText(stderr, "tessary-convert: " + message + "\nTry 'tessary-convert --help' for more information.\n");
    return 2;
}

std::vector<std::uint64_t> InputSizes(const CliOptions& options) {
    std::vector<std::uint64_t> sizes;
    for (const std::string& input : options.Inputs) sizes.push_back(input == "-" ? 0 : SizeOfRegularFile(input).value_or(0));
    return sizes;
}

// Where no shell has expanded "*.rla" (Windows), the program does; a pattern that matches
// nothing ends the run before any work, as in a shell that fails on it.
bool ExpandPatterns(CliOptions& options) {
    std::vector<std::string> unmatched;
    options.Inputs = ExpandFilePatterns(options.Inputs, unmatched);
    for (const std::string& pattern : unmatched) WriteText(stderr, "tessary-convert: no file matches " + Quoted(pattern) + "\n");
    return unmatched.empty();
}

// The output folder is made, or its fault said once, before any work, not once for every input.
bool OutputFolderTakesFiles(const CliOptions& options) {
    if (options.OutputDir.empty() || options.List) return true;
    const int refusal = PrepareOutputFolder(options.OutputDir);
    if (refusal == 0) return true;
    WriteText(stderr, "tessary-convert: cannot write into " + Quoted(options.OutputDir) + ": " + SystemErrorText(refusal) + "\n");
    return false;
}

}  // namespace

int tessary::ProgramMain(std::vector<std::string> arguments) {
    PrepareStandardStreams();
    CliOptions options;
    try {
        options = ParseArguments(arguments);
    } catch (const tessary::UsageError& error) {
        return ReportUsageError(error.what());
    }
    if (options.Help) {
        WriteText(stdout, kUsageText);
        return 0;
    }
    if (options.Version) {
        WriteText(stdout, "tessary-convert " TESSARY_VERSION "\n");
        return 0;
    }
    if (!ExpandPatterns(options) || !OutputFolderTakesFiles(options)) return 1;
    if (WritesToStandardOutput(options) && IsTerminal(stdout))
        return ReportUsageError("standard output is a terminal: redirect it, or name a file with --output");
    RemoveTemporaryFilesOnSignals(CleanUpSignals::Converter);
    const bool showProgress = !options.Quiet && !options.List && IsTerminal(stderr);
    BatchProgress progress(stderr, showProgress, InputSizes(options));
    return RunBatch(options, progress);
}
