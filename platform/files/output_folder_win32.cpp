#include "output_folder.h"

#include "windows_names.h"

#include <windows.h>

namespace tessary {

// Access lists decide writing only when a file is made; missing and non-folders show now.
int FolderRefusesNewFiles(const std::string& folder) {
    const DWORD attributes = ::GetFileAttributesW(SystemFileName(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(::GetLastError());
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ERROR_DIRECTORY;
}

}  // namespace tessary
