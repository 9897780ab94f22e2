#include "batch.h"
#include "cli_options.h"
#include "temporary_files.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

namespace {

int ReportUsageError(const char* message) {
    std::fprintf(stderr, "tessary-convert: %s\nTry 'tessary-convert --help' for more information.\n", message);
    return 2;
}

std::vector<std::uint64_t> InputSizes(const CliOptions& options) {
    std::vector<std::uint64_t> sizes;
    for (const std::string& input : options.Inputs) {
        struct stat info {};
        sizes.push_back(input != "-" && ::stat(input.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0);
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    try {
        options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const tessary::UsageError& error) {
        return ReportUsageError(error.what());
    }
    if (options.Help) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("tessary-convert " TESSARY_VERSION);
        return 0;
    }
    if (WritesToStandardOutput(options) && ::isatty(STDOUT_FILENO))
        return ReportUsageError("standard output is a terminal: redirect it, or name a file with --output");
    RemoveTemporaryFilesOnSignals(CleanUpSignals::Converter);
    const bool showProgress = !options.Quiet && !options.List && ::isatty(STDERR_FILENO);
    BatchProgress progress(stderr, showProgress, InputSizes(options));
    return RunBatch(options, progress);
}
