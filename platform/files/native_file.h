#pragma once

#include <string>

namespace tessary {

// An open file as the system hands it out: a descriptor on POSIX, a HANDLE on Windows.
#ifdef _WIN32
using NativeFile = void*;
inline NativeFile const kNoFile = reinterpret_cast<void*>(-1);  // INVALID_HANDLE_VALUE
#else
using NativeFile = int;
constexpr NativeFile kNoFile = -1;
#endif

// Creates `path` for writing, only if no file of that name exists; kNoFile when that fails,
// with the reason in LastSystemError(). A temporary file's deletion stays possible while open.
NativeFile CreateNewFile(const std::string& path);

// Where OpenScratchFile makes its files: the folder, and the environment variable that named it
// ("$TMPDIR"), or "" where none did.
struct ScratchFolder {
    std::string Path, Variable;
};
ScratchFolder ScratchFolderOfSystem();

// An unnamed file in ScratchFolderOfSystem() for bytes that must be complete before they go to
// a pipe or device, gone when closed; kNoFile when that fails, with the reason in
// LastSystemError().
NativeFile OpenScratchFile();

void CloseNativeFile(NativeFile file) noexcept;

}  // namespace tessary
