#pragma once

#include <string>
#include <stdexcept>

namespace tessary {

// Base of every error that ends a command; its message is shown to the user as it stands.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Error numbers of the file layer, as the user-facing message table knows them.
enum InOutErrorCode : int {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kReadBeyondEnd = 100,
    kDiskFull = 101,
};

class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

// "File not found", "Disk full", ..., or "I/O error n" for numbers without a text of their own.
std::string InOutErrorMessage(int errorCode);

// Maps a Linux errno onto the file layer's numbers. `path` is the file the failed call named;
// it tells a missing file (2) from a missing folder (3).
int InOutCodeFromErrno(int err, const std::string& path);

[[noreturn]] void RaiseInOutError(int errorCode);
[[noreturn]] void RaiseLastOsError(const std::string& path);

}  // namespace tessary
