#pragma once

#include <string>
#include <stdexcept>

namespace tessary {

// Base of every error that ends a command; its message is shown to the user as it stands.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The file the error concerns, as the user named it, and why in the system's words; empty
    // where not known. The window shows them under the message.
    std::string Path;
    std::string Reason;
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

// What the file layer was doing when a call failed; the command line says it in words. Scratch:
// making the temporary copy of an output that is written out of order but cannot be seeked.
enum class FileAction { Open, Create, Read, Write, Replace, Scratch };

// Its message is the table's, which the window shows above the file and the reason; the other
// fields let the command line say what was being done.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    EInOutError(int errorCode, FileAction action, std::string path, int systemError);
    int ErrorCode;
    FileAction Action = FileAction::Open;
    int SystemError = 0;  // the system's error number; 0 when the file layer found the fault itself
    // Where a temporary file for it could not be made, and the environment variable that named
    // that folder ("$TMPDIR"), if one did; empty for other faults.
    std::string Folder, FolderVariable;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

// "File not found", "Disk full", ..., or "I/O error n" for numbers without a text of their own.
std::string InOutErrorMessage(int errorCode);

// Maps the system's error number (errno, or a Windows error code) onto the file layer's
// numbers. `path` is the file the failed call named; on Linux it tells a missing file (2) from
// a missing folder (3), which Windows reports apart itself.
int InOutCodeFromSystemError(int err, const std::string& path);

// The error number of the last system call that failed on this thread.
int LastSystemError();

// The system's own words for its error number, as a command-line message ends with them.
std::string SystemErrorText(int err);

// The system's error numbers for what the file layer finds out itself: a folder where a file
// was expected, a disk that took fewer bytes than it was given, and a name already taken.
extern const int kSystemErrorIsADirectory;
extern const int kSystemErrorDiskFull;
extern const int kSystemErrorFileExists;

[[noreturn]] void RaiseInOutError(int errorCode);
// The system call on `path` failed with `err`.
[[noreturn]] void RaiseFileError(FileAction action, const std::string& path, int err);
// No temporary file for `path` could be made in `folder`, which `variable` named (or "").
[[noreturn]] void RaiseTemporaryFileError(FileAction action, const std::string& path, int err, const std::string& folder,
                                          const std::string& variable);
// A read or write on `path` transferred fewer bytes than asked, with no error from the system:
// "Read beyond end of file" or "Disk full".
[[noreturn]] void RaiseShortTransfer(FileAction action, const std::string& path);

}  // namespace tessary
