#include "file_errors.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tessary {

const int kSystemErrorIsADirectory = EISDIR;
const int kSystemErrorDiskFull = ENOSPC;
const int kSystemErrorFileExists = EEXIST;

static bool FolderOfExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int InOutCodeFromSystemError(int err, const std::string& path) {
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

int LastSystemError() { return errno; }

std::string SystemErrorText(int err) { return std::strerror(err); }

}  // namespace tessary
