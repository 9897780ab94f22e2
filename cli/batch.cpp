#include "batch.h"

#include "census_report.h"
#include "compact_psd_writer.h"
#include "conversion_job.h"
#include "document_choice.h"
#include "folder_separators.h"
#include "cryptomatte_report.h"
#include "file_identity.h"
#include "messages.h"
#include "psd_writer.h"
#include "standard_descriptors.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace tessary {

namespace {

constexpr const char* kProgram = "tessary-convert: ";

// Each input's output, and why it must not be written: it is the input itself, or an earlier
// input's output (frame.rla and ./frame.RLA, or like names from several folders with -d).
struct Plan {
    std::vector<std::string> Outputs;
    std::vector<std::string> Refusals;
};

// Why `input` must not write `output`, or nothing; `claimedBy` keeps the outputs planned so far.
std::string RefusalFor(const std::string& input, const std::string& output, std::map<std::string, std::string>& claimedBy) {
    // Standard output and inherited descriptors are nobody's file.
    if (DescriptorNamedBy(output, StandardOutput) >= 0) return "";
    if (input != "-" && AreSameFile(input, output)) return Quoted(input) + " and " + Quoted(output, true) + " are the same file";
    const auto [claim, fresh] = claimedBy.emplace(OutputKey(output), input);
    return fresh ? "" : Quoted(output, true) + " is already the output of " + Quoted(claim->second);
}

Plan PlanOutputs(const CliOptions& options) {
    Plan plan;
    std::map<std::string, std::string> claimedBy;
    for (const std::string& input : options.Inputs) {
        plan.Outputs.push_back(OutputPathFor(input, options));
        plan.Refusals.push_back(options.List ? "" : RefusalFor(input, plan.Outputs.back(), claimedBy));
    }
    return plan;
}

// A report and the header line its rows need (TSV's column names), or "".
struct Report {
    std::string Header, Text;
};

// Reports leave in input order however the workers finish: each waits for those before it.
// A report's header goes before it where it differs from the last one printed: once for a
// batch of one kind of file.
class OrderedReports {
public:
    OrderedReports(BatchProgress& progress, std::size_t count) : progress_(progress), reports_(count) {}
    void Put(std::size_t index, Report report) {
        const std::lock_guard lock(mutex_);
        reports_[index] = std::move(report);
        for (; next_ < reports_.size() && reports_[next_]; ++next_) {
            const Report& next = *reports_[next_];
            if (next.Text.empty()) continue;
            const bool newHeader = next.Header != printedHeader_;
            printedHeader_ = next.Header;
            progress_.Print(stdout, (newHeader ? next.Header : "") + next.Text);
        }
    }

private:
    BatchProgress& progress_;
    std::vector<std::optional<Report>> reports_;
    std::string printedHeader_;
    std::size_t next_ = 0;
    std::mutex mutex_;
};

Report ListReport(const std::string& input, const ConversionState& state, const RenderSource& source, ListFormat format) {
    const bool tsv = format == ListFormat::Tsv;
    if (const auto* cryptomatte = std::get_if<CryptomatteSummary>(&source))
        return {tsv ? kCryptomatteTsvHeader : "", CryptomatteReport(input, state, *cryptomatte, format)};
    return {tsv ? kTsvHeader : "", CensusReport(input, state, std::get<RlaSource>(source), format)};
}

// Writes the form and format the image needs, and gives the file written: where the converter
// named the output, its extension follows the format; a name the user gave must fit it.
std::string WriteOutput(const CliOptions& options, const std::string& input, const std::string& output, Converter& converter,
                        PsdWriter& writer, CompactPsdWriter& compactWriter, BatchProgress& progress) {
    const DocumentChoice choice = ChooseDocument(converter.State, writer, compactWriter, {options.Compact, options.Document});
    std::string path = output;
    if (!options.Output.empty() && !WritesToStandardOutput(options)) CheckNameFits(choice, output);
    if (options.Output.empty()) path = FolderPartOf(output) + NameWithExtension(output, ExtensionOf(choice.Format));
    for (const std::string& note : choice.Notes()) progress.Print(stderr, kProgram + Quoted(input) + ": " + note);
    if (choice.Compact)
        compactWriter.WritePsd(path);
    else
        writer.WritePsd(path);
    return path;
}

}  // namespace

bool WritesToStandardOutput(const CliOptions& options) { return DescriptorNamedBy(options.Output, StandardOutput) == 1; }

int RunBatch(const CliOptions& options, BatchProgress& progress) {
    const Plan plan = PlanOutputs(options);
    OrderedReports reports(progress, options.Inputs.size());
    std::FILE* const statusOut = WritesToStandardOutput(options) ? stderr : stdout;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};

    auto work = [&](std::size_t worker) {
        WorkerLink link(progress, worker, options.ForceBackground);
        Converter converter(link);
        PsdWriter writer(converter);
        writer.SampleBytes = options.Depth / 8;
        CompactPsdWriter compactWriter(converter);
        compactWriter.SampleBytes = writer.SampleBytes;
        for (std::size_t i = next++; i < options.Inputs.size(); i = next++) {
            const std::string& input = options.Inputs[i];
            progress.Started(worker, i, Named(input));
            Report report;
            try {
                if (!plan.Refusals[i].empty()) throw ERefused(plan.Refusals[i]);
                link.StartWriting(false);
                const RenderSource source = LoadForConversion(converter, input, options);
                for (const std::string& warning : converter.State.Warnings)
                    progress.Print(stderr, kProgram + Quoted(input) + ": " + warning);
                if (options.List) {
                    report = ListReport(input, converter.State, source, options.Format);
                } else {
                    if (options.ForceBackground && converter.State.HasObjectZero && converter.State.ObjectIdList[0] != 0)
                        progress.Print(stderr, kProgram + Quoted(input) + ": no object 0, -b changes nothing");
                    link.StartWriting(true);
                    const std::string written = WriteOutput(options, input, plan.Outputs[i], converter, writer, compactWriter, progress);
                    if (!options.Quiet) progress.Print(statusOut, Named(input) + " -> " + Named(written, true));
                }
            } catch (const std::exception& error) {
                progress.Print(stderr, kProgram + DescribeFailure(error, input));
                failed = true;
            }
            reports.Put(i, std::move(report));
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
