#pragma once

#include <string>

namespace tessary {

// Readies the folder that a batch writes into: makes `folder` when it is missing and its parent
// folder exists (as `mkdir` without -p would), then gives why no file can be made in it, as the
// system's error number: it is still missing (a missing parent), it is no folder, or (where the
// system tells beforehand) it may not be written to. 0 when nothing is known against it.
int PrepareOutputFolder(const std::string& folder);

// Whether something, even a dangling symbolic link, has the name `path`.
bool PathExists(const std::string& path);

}  // namespace tessary
