#include "batch.h"
#include "cli_options.h"

#include <cstdio>
#include <unistd.h>

using namespace tessary;

int main(int argc, char** argv) {
    CliOptions options;
    try {
        options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tessary-convert: %s\n%s", error.what(), kUsageText);
        return 2;
    }
    if (options.Help) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("tessary-convert " TESSARY_VERSION);
        return 0;
    }
    const bool showProgress = !options.Quiet && !options.List && ::isatty(STDERR_FILENO);
    BatchProgress progress(stderr, showProgress, options.Inputs.size(), std::min<std::size_t>(options.Jobs, options.Inputs.size()));
    return RunBatch(options, progress);
}
