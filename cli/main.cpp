#include "cli_options.h"
#include "conversion_job.h"
#include "psd_writer.h"
#include "terminal_progress.h"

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

    TerminalProgress progress(stderr, !options.Quiet && !options.List && ::isatty(STDERR_FILENO),
                              options.ForceBackground);
    Converter converter(progress);
    PsdWriter writer(converter);
    int status = 0;
    for (const std::string& input : options.Inputs) {
        try {
            progress.Begin(input);
            LoadForConversion(converter, input);
            if (options.List) {
                PrintObjectCensus(stdout, input, converter.State);
            } else {
                const std::string output = OutputPathFor(input, options);
                writer.WritePsd(output);
                progress.End();
                if (!options.Quiet) std::printf("%s -> %s\n", input.c_str(), output.c_str());
            }
        } catch (const std::exception& error) {
            progress.End();
            std::fprintf(stderr, "%s: %s\n", input.c_str(), error.what());
            status = 1;
        }
    }
    return status;
}
