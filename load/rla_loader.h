#pragma once

#include "converter.h"
#include "cryptomatte_layers.h"
#include "decode_options.h"
#include "rla_reader.h"

#include <functional>
#include <string>
#include <variant>

namespace tessary {

enum class LoadOutcome { Unsupported, Decoded };

// What a decoded file was, as its reader describes it, for listings and messages.
using RenderSource = std::variant<RlaSource, CryptomatteSummary>;

// What the driver of a load does between its steps (the window sets its state there).
struct LoadSteps {
    std::function<void()> AfterRead;    // the whole file is in FileBuffer, not yet tested
    std::function<void()> AfterDecode;  // decoded; the file is still open
};

// Reads the file at `path` whole (opened for reading only), applies the format test and
// decodes it. FileBuffer is released and the file closed however the load ends. Errors
// (EInOutError, EOutOfMemory, EInvalidImage) end the load; a file that fails the format test
// is no error but gives LoadOutcome::Unsupported.
// The reader of the file's format takes its part of `options`; what the file was goes to
// `source` when given.
LoadOutcome LoadRlaFile(Converter& converter, const std::string& path, const LoadSteps& steps = {}, const DecodeOptions& options = {},
                        RenderSource* source = nullptr);

}  // namespace tessary
