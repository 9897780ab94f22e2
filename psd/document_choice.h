#pragma once

#include "compact_psd_writer.h"
#include "psd_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace tessary {

// What a save writes of a decoded image, and why where the writer chose it rather than the user.
struct DocumentChoice {
    bool Compact = false;
    DocumentFormat Format = DocumentFormat::Psd;
    std::string CompactWhy;  // where the writer chose the compact form: why, and that it does
    std::string LargeWhy;    // where it chose the large document format: why a PSD cannot hold it
    // What the user should be told, each a clause: "..., writing the compact form instead".
    std::vector<std::string> Notes() const;
};

// The user's wishes: the compact form, and the format where the user names one.
struct DocumentRequest {
    bool Compact = false;
    std::optional<DocumentFormat> Format;
};

// The standard form unless its layers over the whole canvas would reach a PSD file's 2 GB, then
// the compact form; a PSD unless the canvas passes kMaxPsdSide or even the compact form could
// reach 2 GB (its size bound), then the large document format. A PSD asked for a canvas it
// cannot hold raises EInvalidImage. The writers, their sample bytes set, take the choice's Format.
DocumentChoice ChooseDocument(const ConversionState& state, PsdWriter& standard, CompactPsdWriter& compact,
                              const DocumentRequest& request);

// The extension of a file in `format`: ".psd" or ".psb".
const char* ExtensionOf(DocumentFormat format);

// Raises EInvalidImage where the user's name `path` does not end in the extension of the
// large document format the choice writes: readers go by the name, so never a .psd holding a PSB.
void CheckNameFits(const DocumentChoice& choice, const std::string& path);

}  // namespace tessary
