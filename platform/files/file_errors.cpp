#include "file_errors.h"


namespace tessary {

EInOutError::EInOutError(int errorCode) : Exception(InOutErrorMessage(errorCode)), ErrorCode(errorCode) {}

// Without an error number from the system, the file layer found a short transfer itself.
EInOutError::EInOutError(int errorCode, FileAction action, std::string path, int systemError)
    : Exception(InOutErrorMessage(errorCode)), ErrorCode(errorCode), Action(action), SystemError(systemError) {
    Path = std::move(path);
    if (systemError != 0)
        Reason = SystemErrorText(systemError);
    else
        Reason = action == FileAction::Read ? "unexpected end of file" : SystemErrorText(kSystemErrorDiskFull);
}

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

void RaiseInOutError(int errorCode) { throw EInOutError(errorCode); }

void RaiseFileError(FileAction action, const std::string& path, int err) {
    throw EInOutError(InOutCodeFromSystemError(err, path), action, path, err);
}

void RaiseTemporaryFileError(FileAction action, const std::string& path, int err, const std::string& folder,
                             const std::string& variable) {
    EInOutError error(InOutCodeFromSystemError(err, folder), action, path, err);
    error.Folder = folder.empty() ? "." : folder;
    error.FolderVariable = variable;
    throw error;
}

void RaiseShortTransfer(FileAction action, const std::string& path) {
    throw EInOutError(action == FileAction::Read ? kReadBeyondEnd : kDiskFull, action, path, 0);
}

}  // namespace tessary
