#pragma once

#include <string>

namespace tessary {

// Why no file can be made in `folder`, as the system's error number: it is missing, it is no
// folder, or (where the system tells beforehand) it may not be written to. 0 when nothing is
// known against it.
int FolderRefusesNewFiles(const std::string& folder);

}  // namespace tessary
