#include "output_folder.h"

#include "windows_names.h"

#include <windows.h>

namespace tessary {

// Access lists decide writing only when a file is made; missing and non-folders show now. A
// missing folder is a missing path, whichever part of it is missing.
int PrepareOutputFolder(const std::string& folder) {
    const std::wstring name = SystemFileName(folder);
    DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD missing = ::GetLastError();
        if (missing != ERROR_FILE_NOT_FOUND && missing != ERROR_PATH_NOT_FOUND) return static_cast<int>(missing);
        // Another run may make it meanwhile: what counts is that it is there.
        if (!::CreateDirectoryW(name.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            const DWORD err = ::GetLastError();
            return static_cast<int>(err == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : err);
        }
        attributes = ::GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(::GetLastError());
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ERROR_DIRECTORY;
}

bool PathExists(const std::string& path) { return ::GetFileAttributesW(SystemFileName(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace tessary
