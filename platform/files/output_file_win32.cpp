#include "output_file.h"

#include "file_errors.h"
#include "temporary_files.h"
#include "temporary_names.h"
#include "windows_file_calls.h"
#include "windows_names.h"

#include <algorithm>
#include <utility>
#include <windows.h>

namespace tessary {

namespace {

constexpr DWORD kLargestTransfer = 1U << 30;

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

ScratchFolder ScratchFolderOfSystem() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return {};
    return {Utf8Name(folder), ""};
}

// The system removes the scratch file when it is closed, however the program ends.
NativeFile OpenScratchFile() {
    const std::string folder = ScratchFolderOfSystem().Path;
    if (folder.empty()) return INVALID_HANDLE_VALUE;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        file = ::CreateFileW((WideName(folder) + WideName(TemporaryFileName())).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return file;
}

void CloseNativeFile(NativeFile file) noexcept { ::CloseHandle(file); }

void OutputFile::OpenNamed(bool seeksBack) {
    target_ = path_;
    const std::wstring wide = SystemFileName(target_);
    // Only an open tells a device or a pipe (NUL, CON, \\.\pipe\name) from a file, and a pipe
    // may have one connection to give: the handle is kept when it is one. Asking for write
    // access also refuses, before any work, a file that may not or cannot be written now.
    const HANDLE existing = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const int err = LastSystemError();
        if (err == ERROR_ACCESS_DENIED && IsFolder(wide)) RaiseFileError(FileAction::Create, path_, kSystemErrorIsADirectory);
        // Another program holding the file open (a PSD open in a paint program) keeps it from
        // being made anew, which is what the user asked for.
        if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) RaiseFileError(FileAction::Create, path_, err);
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) RaiseFileError(FileAction::Open, path_, err);
    } else if (::GetFileType(existing) != FILE_TYPE_DISK) {
        OpenStraight(existing, seeksBack);
        return;
    } else {
        ::CloseHandle(existing);
    }
    CreateTemporary(target_, existing != INVALID_HANDLE_VALUE);
}

CreateFileCall CreateNewFileCall = ::CreateFileW;

// Deleting is shared so that the Ctrl-C handler can remove a temporary file while it is open.
// The file is hidden until it takes the target's place, so that one left by a hard end does not
// sit among the user's files.
NativeFile CreateNewFile(const std::string& path) {
    return CreateNewFileCall(SystemFileName(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
}

OutputFile::~OutputFile() {
    if (file_ != kNoFile) Abandon();
}

void OutputFile::Abandon() noexcept {
    ::CloseHandle(file_);
    file_ = kNoFile;
    if (straightFile_ != kNoFile) ::CloseHandle(straightFile_);
    straightFile_ = kNoFile;
    if (temporaryPath_.empty()) return;
    ::DeleteFileW(SystemFileName(temporaryPath_).c_str());
    ForgetTemporaryFile(registration_);
}

void OutputFile::Put(std::uint64_t offset, const std::uint8_t* source, std::size_t count) {
    if (sequential_ && offset != written_) RaiseFileError(FileAction::Write, path_, ERROR_SEEK_ON_DEVICE);
    while (count > 0) {
        DWORD put = 0;
        OVERLAPPED at = At(offset);
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, kLargestTransfer));
        if (!::WriteFile(file_, source, asked, &put, sequential_ ? nullptr : &at))
            RaiseFileError(FileAction::Write, path_, LastSystemError());
        if (put == 0) RaiseShortTransfer(FileAction::Write, path_);
        source += put;
        offset += put;
        count -= put;
    }
}

void OutputFile::CopyScratchToTarget() {
    const std::uint64_t total = written_;
    file_ = std::exchange(straightFile_, file_);  // the target now takes bytes in order
    const NativeFile scratch = straightFile_;
    sequential_ = true;
    written_ = 0;
    for (std::uint64_t at = 0; at < total;) {
        DWORD got = 0;
        OVERLAPPED from = At(at);
        const auto asked = static_cast<DWORD>(std::min<std::uint64_t>(kBufferSize, total - at));
        if (!::ReadFile(scratch, buffer_.get(), asked, &got, &from) || got == 0)
            RaiseFileError(FileAction::Read, path_, got == 0 ? ERROR_HANDLE_EOF : LastSystemError());
        Put(at, buffer_.get(), got);
        at += got;
        written_ = at;
    }
}

void OutputFile::Close() {
    Flush();
    if (straightFile_ != kNoFile) CopyScratchToTarget();
    if (straightFile_ != kNoFile) ::CloseHandle(straightFile_);
    straightFile_ = kNoFile;
    const NativeFile file = file_;
    file_ = kNoFile;
    const std::wstring temporary = SystemFileName(temporaryPath_);
    if (!::CloseHandle(file)) {
        const int err = LastSystemError();
        if (!temporaryPath_.empty()) ::DeleteFileW(temporary.c_str());
        ForgetTemporaryFile(registration_);
        RaiseFileError(FileAction::Write, path_, err);
    }
    if (temporaryPath_.empty()) return;
    // The replace call keeps the old file's attributes, access list and creation time; a
    // target that does not exist (any longer) is simply moved into place. Wine's replace call
    // finds the folder only in a full path.
    const std::wstring target = FullPathName(SystemFileName(target_));
    ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);  // shown again under its final name
    bool replaced = ::ReplaceFileW(target.c_str(), FullPathName(temporary).c_str(), nullptr,
                                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
    int err = replaced ? 0 : LastSystemError();
    if (!replaced && err == ERROR_FILE_NOT_FOUND) {
        replaced = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
        err = replaced ? 0 : LastSystemError();
    }
    if (!replaced) ::DeleteFileW(temporary.c_str());
    ForgetTemporaryFile(registration_);
    if (!replaced) RaiseFileError(FileAction::Replace, path_, err);
}

}  // namespace tessary
