#include "batch.h"

#include "census_report.h"
#include "compact_psd_writer.h"
#include "conversion_job.h"
#include "document_choice.h"
#include "folder_separators.h"
#include "cryptomatte_report.h"
#include "messages.h"
#include "ordered_reports.h"
#include "output_claims.h"
#include "output_folder.h"
#include "psd_blocks.h"
#include "psd_writer.h"
#include "standard_descriptors.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tessary {

namespace {

// The output the converter names, with the extension of the format it holds.
std::string OutputInFormat(const std::string& output, DocumentFormat format) {
    return FolderPartOf(output) + NameWithExtension(output, ExtensionOf(format));
}

constexpr const char* kProgram = "tessary-convert: ";

std::string ListReport(const std::string& input, const ConversionState& state, const RenderSource& source, const CliOptions& options) {
    const auto* cryptomatte = std::get_if<CryptomatteSummary>(&source);
    const auto* rla = std::get_if<RlaSource>(&source);
    if (options.Format == ListFormat::Text) return cryptomatte ? CryptomatteText(input, state, *cryptomatte) : CensusText(input, state, *rla);
    const std::string format = OutputFormatName(state);
    const Listing listing = cryptomatte ? CryptomatteListing(input, state, *cryptomatte, format) : CensusListing(input, state, *rla, format);
    return options.Format == ListFormat::Json ? ListingJson(listing) : ListingTsv(listing);
}

// Writes the form and format the image needs, and gives the file written: where the converter
// named the output, its extension follows the format; a name the user gave must fit it.
std::string WriteOutput(const CliOptions& options, const std::string& input, const std::string& output, Converter& converter,
                        PsdWriter& writer, CompactPsdWriter& compactWriter, OrderedReports& reports, std::size_t index) {
    const DocumentChoice choice = ChooseDocument(converter.State, writer, compactWriter, {options.Compact, options.Document});
    // Too many layers for either form: said as that, not as a switch to another.
    CheckLayerCount(writer.Records.Count());
    std::string path = output;
    if (!options.Output.empty() && !WritesToStandardOutput(options)) CheckNameFits(choice, output);
    if (options.Output.empty()) path = OutputInFormat(output, choice.Format);
    for (const std::string& note : choice.Notes()) reports.Say(index, stderr, kProgram + Quoted(input) + ": " + note);
    if (choice.Compact)
        compactWriter.WritePsd(path);
    else
        writer.WritePsd(path);
    return path;
}

// Whether the output is a file that exists: standard output and inherited descriptors are none.
bool OutputFileExists(const std::string& output) { return DescriptorNamedBy(output, StandardOutput) < 0 && PathExists(output); }

// The file that -n finds in place of an output, or nothing: the output itself, or, where the
// converter names the output, the large document a render too large for a PSD becomes, which is
// known only once the render is decoded.
std::string ExistingOutput(const std::string& output, const CliOptions& options) {
    if (OutputFileExists(output)) return output;
    if (!options.Output.empty()) return "";
    const std::string large = OutputInFormat(output, DocumentFormat::Psb);
    return OutputFileExists(large) ? large : "";
}

// What a batch did, in one line.
std::string SummaryLine(std::size_t converted, std::size_t skipped, std::size_t failed) {
    return std::to_string(converted) + " converted, " + std::to_string(skipped) + " skipped, " + std::to_string(failed) + " failed";
}

}  // namespace

bool WritesToStandardOutput(const CliOptions& options) { return DescriptorNamedBy(options.Output, StandardOutput) == 1; }

int RunBatch(const CliOptions& options, BatchProgress& progress) {
    const std::size_t count = options.Inputs.size();
    std::vector<std::string> outputs;
    // -n leaves alone what was there when the run began, so that of two inputs with one output
    // the second is refused as without it rather than skipped for the first one's file.
    std::vector<std::string> kept;
    for (const std::string& input : options.Inputs) {
        outputs.push_back(options.List ? "" : OutputPathFor(input, options));
        kept.push_back(options.NoClobber ? ExistingOutput(outputs.back(), options) : "");
    }
    OutputClaims claims(outputs);
    OrderedReports reports(progress, count, options.List && options.Format == ListFormat::Tsv ? kListingTsvHeader : "");
    std::FILE* const statusOut = WritesToStandardOutput(options) ? stderr : stdout;
    std::atomic<std::size_t> next{0}, converted{0}, skipped{0}, failed{0};

    auto work = [&](std::size_t worker) {
        WorkerLink link(progress, worker, options.ForceBackground);
        Converter converter(link);
        PsdWriter writer(converter);
        writer.SampleBytes = options.Depth / 8;
        CompactPsdWriter compactWriter(converter);
        compactWriter.SampleBytes = writer.SampleBytes;
        for (std::size_t i = next++; i < count; i = next++) {
            const std::string& input = options.Inputs[i];
            const std::string& output = outputs[i];
            progress.Started(worker, i, Named(input));
            try {
                if (!options.List) {
                    if (const std::string refusal = SameFileRefusal(input, output); !refusal.empty()) throw ERefused(refusal);
                }
                if (!kept[i].empty()) {
                    if (!options.Quiet) reports.Say(i, statusOut, Named(input) + " -> " + Named(kept[i], true) + ": exists, skipped");
                    ++skipped;
                } else {
                    link.StartWriting(false);
                    const RenderSource source = LoadForConversion(converter, input, options);
                    for (const std::string& warning : converter.State.Warnings) reports.Say(i, stderr, kProgram + Quoted(input) + ": " + warning);
                    if (options.List) {
                        reports.Say(i, stdout, ListReport(input, converter.State, source, options));
                    } else {
                        if (const std::string taken = claims.Claim(i, input); !taken.empty()) throw ERefused(taken);
                        if (options.ForceBackground && converter.State.HasObjectZero && converter.State.ObjectIdList[0] != 0)
                            reports.Say(i, stderr, kProgram + Quoted(input) + ": no object 0, -b changes nothing");
                        link.StartWriting(true);
                        const std::string written = WriteOutput(options, input, output, converter, writer, compactWriter, reports, i);
                        if (!options.Quiet) reports.Say(i, statusOut, Named(input) + " -> " + Named(written, true));
                        ++converted;
                    }
                }
            } catch (const std::exception& error) {
                reports.Say(i, stderr, kProgram + DescribeFailure(error, input));
                ++failed;
            }
            claims.Settle(i);
            reports.Finish(i);
            progress.Finished(worker);
        }
    };

    const std::size_t workers = std::min<std::size_t>(options.Jobs, count);
    if (workers <= 1) {
        work(0);
    } else {
        std::vector<std::jthread> threads;
        for (std::size_t worker = 0; worker < workers; ++worker) threads.emplace_back(work, worker);
    }
    if (!options.Quiet && !options.List && count > 1) progress.Print(statusOut, SummaryLine(converted, skipped, failed));
    progress.Close();
    return failed > 0 ? 1 : 0;
}

}  // namespace tessary
