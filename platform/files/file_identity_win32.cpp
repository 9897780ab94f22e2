#include "file_identity.h"

#include "windows_names.h"

#include <optional>
#include <windows.h>

namespace tessary {

namespace {

// The volume's serial number and the file's index: one file has one, whatever its name.
std::optional<std::string> Identify(const std::string& path) {
    // No access asked and every sharing allowed, so that no other program is disturbed;
    // the backup flag lets a folder be opened too.
    const HANDLE file = ::CreateFileW(SystemFileName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) && ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    if (!known) return std::nullopt;
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

}  // namespace

bool AreSameFile(const std::string& a, const std::string& b) {
    const auto first = Identify(a);
    return first && first == Identify(b);
}

// A place without a file is its full path, in one letter case as Windows names are.
std::string OutputKey(const std::string& path) {
    if (const auto identity = Identify(path)) return "file " + *identity;
    std::wstring wide = FullPathName(WideName(path));
    ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return "path " + Utf8Name(wide);
}

}  // namespace tessary
