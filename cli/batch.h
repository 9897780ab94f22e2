#pragma once

#include "batch_progress.h"
#include "cli_options.h"

namespace tessary {

// Converts, or with --list decodes and reports, every input on options.Jobs threads, each
// conversion with a state of its own. Gives the exit status: 0 when every input succeeded.
int RunBatch(const CliOptions& options, BatchProgress& progress);

}  // namespace tessary
