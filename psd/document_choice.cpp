#include "document_choice.h"

#include "ascii.h"
#include "image_limits.h"

#include <algorithm>

namespace tessary {

DocumentChoice ChooseDocument(const ConversionState& state, PsdWriter& standard, CompactPsdWriter& compact,
                              const DocumentRequest& request) {
    DocumentChoice choice;
    standard.Format = DocumentFormat::Psd;
    const std::uint64_t standardSize = standard.StandardSize();
    choice.Compact = request.Compact || standardSize >= kPsdFileLimit;
    if (!request.Compact && choice.Compact) choice.CompactWhy = CompactFormReason(standardSize);
    choice.Format = request.Format.value_or(DocumentFormat::Psd);
    const std::int32_t side = std::max(state.Width(), state.Height());
    const std::string wide =
        "the canvas is " + std::to_string(side) + " pixels across, more than a PSD's " + std::to_string(kMaxPsdSide);
    if (side > kMaxPsdSide && request.Format == DocumentFormat::Psd) throw EInvalidImage("--format=psd: " + wide);
    if (!request.Format) {
        if (side > kMaxPsdSide)
            choice.LargeWhy = wide;
        else if (const std::uint64_t bound = choice.Compact ? compact.SizeBound(DocumentFormat::Psd) : 0; bound >= kPsdFileLimit)
            choice.LargeWhy = "even the compact form could take " + std::to_string(bound) + " bytes, a PSD file less than " +
                              std::to_string(kPsdFileLimit);
        if (!choice.LargeWhy.empty()) choice.Format = DocumentFormat::Psb;
    }
    standard.Format = compact.Format = choice.Format;
    return choice;
}

std::vector<std::string> DocumentChoice::Notes() const {
    std::vector<std::string> notes;
    if (!CompactWhy.empty()) notes.push_back(CompactWhy);
    if (!LargeWhy.empty()) notes.push_back(LargeWhy + ": writing the large document format (PSB)");
    return notes;
}

const char* ExtensionOf(DocumentFormat format) { return format == DocumentFormat::Psb ? ".psb" : ".psd"; }

void CheckNameFits(const DocumentChoice& choice, const std::string& path) {
    if (choice.Format != DocumentFormat::Psb || AsciiLower(path).ends_with(".psb")) return;
    throw EInvalidImage("'" + path + "' would hold the large document format (PSB), since " +
                        (choice.LargeWhy.empty() ? std::string("it was asked for") : choice.LargeWhy) + ": name it .psb");
}

}  // namespace tessary
