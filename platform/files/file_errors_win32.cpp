#include "file_errors.h"

#include "windows_names.h"

#include <windows.h>

namespace tessary {

namespace {
// Newer than the headers of the cross compiler.
constexpr int kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr int kDiskQuotaExceeded = 1295;      // ERROR_DISK_QUOTA_EXCEEDED
}  // namespace

const int kSystemErrorIsADirectory = kDirectoryNotSupported;
const int kSystemErrorDiskFull = ERROR_DISK_FULL;
const int kSystemErrorFileExists = ERROR_FILE_EXISTS;

// Windows reports 2 to 5 and 32 in the table's own numbering; only the full disk has a
// number of the file layer's.
int InOutCodeFromSystemError(int err, const std::string&) {
    switch (err) {
    case ERROR_WRITE_PROTECT:
    case kDirectoryNotSupported: return kAccessDenied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded: return kDiskFull;
    default: return err;
    }
}

int LastSystemError() { return static_cast<int>(::GetLastError()); }

std::string SystemErrorText(int err) {
    // Windows has no words of its own for a folder given as a file, and says "file" or "path"
    // for a missing folder; these are Linux's.
    if (err == kDirectoryNotSupported) return "Is a directory";
    if (err == ERROR_PATH_NOT_FOUND) return "No such file or directory";
    // Windows's words ("The process cannot access the file because it is being used by another
    // process") leave the user to guess which process: nearly always a program showing the file.
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) return "it is open in another program";
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 ? std::wstring(text, length) : L"";
    ::LocalFree(text);
    // A message ends with its own reason, without the full stop and line break Windows adds.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.' || words.back() == L' '))
        words.pop_back();
    return words.empty() ? "system error " + std::to_string(err) : Utf8Name(words);
}

}  // namespace tessary
