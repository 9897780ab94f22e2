#pragma once

#include "batch_progress.h"
#include "cli_options.h"

namespace tessary {

// Converts, or with --list decodes and reports, every input on options.Jobs threads, each
// conversion with a state of its own. What each input prints, reports on standard output and
// errors, warnings and notices on standard error, comes in input order; without -q a
// conversion of several inputs ends with a line that counts them. Gives the exit status: 0 when no input failed (skipped
// ones did not), 1 otherwise.
int RunBatch(const CliOptions& options, BatchProgress& progress);

// Where the lines saying what was written go: standard error when the PSD itself goes to
// standard output.
bool WritesToStandardOutput(const CliOptions& options);

}  // namespace tessary
