#include "file_errors.h"

#include <cerrno>
#include <sys/stat.h>

namespace tessary {

EInOutError::EInOutError(int errorCode) : Exception(InOutErrorMessage(errorCode)), ErrorCode(errorCode) {}

EInOutError::EInOutError(int errorCode, FileAction action, std::string path, int systemError)
    : Exception(InOutErrorMessage(errorCode)), ErrorCode(errorCode), Action(action), Path(std::move(path)),
      SystemError(systemError) {}

EOutOfMemory::EOutOfMemory() : Exception("Out of memory") {}

std::string InOutErrorMessage(int errorCode) {
    switch (errorCode) {
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kReadBeyondEnd: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    default: return "I/O error " + std::to_string(errorCode);
    }
}

static bool FolderOfExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int InOutCodeFromErrno(int err, const std::string& path) {
    switch (err) {
    case ENOENT: return FolderOfExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default: return err;
    }
}

void RaiseInOutError(int errorCode) { throw EInOutError(errorCode); }

void RaiseFileError(FileAction action, const std::string& path, int err) {
    throw EInOutError(InOutCodeFromErrno(err, path), action, path, err);
}

void RaiseShortTransfer(FileAction action, const std::string& path) {
    throw EInOutError(action == FileAction::Read ? kReadBeyondEnd : kDiskFull, action, path, 0);
}

}  // namespace tessary
