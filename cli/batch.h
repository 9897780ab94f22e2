#pragma once

#include "batch_progress.h"
#include "cli_options.h"

namespace tessary {

// Converts, or with --list decodes and reports, every input on options.Jobs threads, each
// conversion with a state of its own. Reports go to standard output in input order; errors,
// warnings and notices go to standard error. Gives the exit status: 0 when every input
// succeeded, 1 otherwise.
int RunBatch(const CliOptions& options, BatchProgress& progress);

// Where the lines saying what was written go: standard error when the PSD itself goes to
// standard output.
bool WritesToStandardOutput(const CliOptions& options);

}  // namespace tessary
