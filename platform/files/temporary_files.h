#pragma once

#include <string>

namespace tessary {

// The temporary files this process is writing, so that a signal that ends the process removes
// them: an interrupted save leaves neither a partial output nor a hidden file behind.

// Notes `path` until the returned handle is forgotten; -1 when the registry is full, which
// only costs the clean-up on a signal.
int RegisterTemporaryFile(const std::string& path);
void ForgetTemporaryFile(int handle);

// Which signals remove the registered files before ending the process as they would have.
enum class CleanUpSignals {
    Converter,  // interrupt, termination, hang-up and a broken pipe
    Window,     // interrupt, termination and hang-up; a broken pipe is a failed save there
};
// A signal that was ignored when the process started stays ignored, as for a background job.
void RemoveTemporaryFilesOnSignals(CleanUpSignals which);

}  // namespace tessary
