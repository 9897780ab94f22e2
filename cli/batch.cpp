#include "batch.h"

#include "compact_psd_writer.h"
#include "conversion_job.h"
#include "psd_writer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace tessary {

namespace {

// The output of each input, or why it has none: two inputs that would write one file (frame.rla
// and frame.RLA, or like names from several folders with -d) must not overwrite each other.
std::vector<std::string> PlanOutputs(const CliOptions& options, std::vector<std::string>& conflicts) {
    std::vector<std::string> outputs;
    std::map<std::string, std::string> claimedBy;
    conflicts.assign(options.Inputs.size(), "");
    for (std::size_t i = 0; i < options.Inputs.size(); ++i) {
        outputs.push_back(OutputPathFor(options.Inputs[i], options));
        const auto [claim, fresh] = claimedBy.emplace(outputs.back(), options.Inputs[i]);
        if (!fresh && !options.List) conflicts[i] = outputs.back() + " is already the output of " + claim->second;
    }
    return outputs;
}

}  // namespace

int RunBatch(const CliOptions& options, BatchProgress& progress) {
    std::vector<std::string> conflicts;
    const std::vector<std::string> outputs = PlanOutputs(options, conflicts);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};

    auto work = [&](std::size_t worker) {
        WorkerLink link(progress, worker, options.ForceBackground);
        Converter converter(link);
        PsdWriter writer(converter);
        CompactPsdWriter compactWriter(converter);
        for (std::size_t i = next++; i < options.Inputs.size(); i = next++) {
            const std::string& input = options.Inputs[i];
            progress.Started(worker, input);
            try {
                if (!conflicts[i].empty()) throw Exception(conflicts[i]);
                LoadForConversion(converter, input);
                if (options.List) {
                    progress.Print(stdout, CensusReport(input, converter.State));
                } else {
                    if (options.Compact)
                        compactWriter.WritePsd(outputs[i]);
                    else
                        writer.WritePsd(outputs[i]);
                    if (!options.Quiet) progress.Print(stdout, input + " -> " + outputs[i]);
                }
            } catch (const std::exception& error) {
                progress.Print(stderr, input + ": " + error.what());
                failed = true;
            }
            progress.Finished(worker);
        }
    };

    const std::size_t workers = std::min<std::size_t>(options.Jobs, options.Inputs.size());
    if (workers <= 1) {
        work(0);
    } else {
        std::vector<std::jthread> threads;
        for (std::size_t worker = 0; worker < workers; ++worker) threads.emplace_back(work, worker);
    }
    progress.Close();
    return failed ? 1 : 0;
}

}  // namespace tessary
