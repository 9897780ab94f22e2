#include "input_file.h"

#include "file_errors.h"
#include "standard_descriptors.h"
#include "windows_names.h"

#include <algorithm>
#include <windows.h>

namespace tessary {

namespace {

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(SystemFileName(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<std::uint64_t> SizeOfRegularFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(SystemFileName(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return std::nullopt;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Others may read the file meanwhile but not change it: a render still being written gives
// the sharing error (32) rather than half a file.
InputFile::InputFile(std::string path) : path_(std::move(path)) {
    const int inherited = DescriptorNamedBy(path_, StandardInput);
    file_ = inherited >= 0 ? DuplicateInheritedFile(inherited)
                           : ::CreateFileW(SystemFileName(path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ != kNoFile) return;
    const int err = LastSystemError();
    // Windows says only "access denied" for a folder; the command line says what it is.
    RaiseFileError(FileAction::Open, path_, err == ERROR_ACCESS_DENIED && IsFolder(path_) ? kSystemErrorIsADirectory : err);
}

InputFile::~InputFile() {
    if (file_ != kNoFile) ::CloseHandle(file_);
}

std::optional<std::uint64_t> InputFile::Size() {
    if (::GetFileType(file_) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file_, &size)) RaiseFileError(FileAction::Read, path_, LastSystemError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t InputFile::ReadSome(void* destination, std::size_t count) {
    DWORD got = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, 1U << 30));
    if (::ReadFile(file_, destination, asked, &got, nullptr)) return got;
    const int err = LastSystemError();
    if (err == ERROR_BROKEN_PIPE) return 0;  // the writer closed its end: the end of the input
    RaiseFileError(FileAction::Read, path_, err);
}

void InputFile::Close() {
    const NativeFile file = file_;
    file_ = kNoFile;
    if (!::CloseHandle(file)) RaiseFileError(FileAction::Read, path_, LastSystemError());
}

}  // namespace tessary
