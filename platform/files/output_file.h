#pragma once

#include "native_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessary {

// A file created or replaced as a whole. The bytes go to a temporary file of a unique name,
// made exclusively in the target's folder, which replaces the target only when Close() has
// written everything: a save that fails, is abandoned or is ended by a signal leaves an
// existing file of that name untouched and nothing behind. A replaced file keeps its mode,
// and its owner and group where the system permits (its attributes and access list on
// Windows); a symbolic link keeps pointing at the file it names, which is the one replaced.
//
// An existing target that is not a regular file (a device, a FIFO, a socket; NUL, CON or a
// named pipe on Windows), "-" for standard output, and /dev/stdout, /dev/stderr or /dev/fd/N
// (the descriptor the process inherited) are written straight through in one forward pass
// instead: replacing them would destroy them.
//
// Writes are collected in a buffer so that small pieces do not each cost a system call.
// Every failure raises EInOutError naming the target as the user gave it.
class OutputFile {
public:
    // `seeksBack`: the writer will replace bytes already written (WriteAt); a target written
    // straight through then gets its bytes from a scratch file once they are complete.
    explicit OutputFile(std::string path, bool seeksBack = false);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void WriteBlock(const void* source, std::size_t count);
    void WriteByte(std::uint8_t value);
    // Room for `count` bytes (at most 128 KiB) at the end of the buffer, to be filled in place and
    // handed over with Commit: a row is encoded straight into what goes to the file.
    std::uint8_t* Reserve(std::size_t count);
    void Commit(std::size_t count) { buffered_ += count; }
    // Bytes written so far: the offset of the next byte.
    std::uint64_t Position() const { return written_ + buffered_; }
    // Replaces bytes already written, for lengths that are known only after what they count.
    // Only for an output opened with `seeksBack`, or before the bytes have left the buffer.
    void WriteAt(std::uint64_t offset, const void* source, std::size_t count);
    // Flushes, closes and moves the finished file into place.
    void Close();

private:
    // A file named by the user: replaced through a temporary file, or written straight through.
    void OpenNamed(bool seeksBack);
    void OpenStraight(NativeFile file, bool seeksBack);
    // `replacing`: the target exists, so a failure is the folder's, which the error then names.
    void CreateTemporary(const std::string& target, bool replacing);
    void Flush();
    // Writes `count` bytes at `offset`, or after the bytes before when sequential_.
    void Put(std::uint64_t offset, const std::uint8_t* source, std::size_t count);
    void CopyScratchToTarget();
    void Abandon() noexcept;

    static constexpr std::size_t kBufferSize = 128 * 1024;

    std::string path_;           // as the user named it, for messages
    std::string target_;         // the file to replace: path_ with its links followed
    std::string temporaryPath_;  // empty when writing straight through
    int registration_ = -1;      // of the temporary file, for removal on a signal
    NativeFile file_ = kNoFile;          // where the bytes go until Close()
    NativeFile straightFile_ = kNoFile;  // the target itself, when file_ is a scratch file
    bool sequential_ = false;    // fd_ takes bytes in order only
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t buffered_ = 0;
    std::uint64_t written_ = 0;  // bytes handed to fd_, not counting the buffer
};

}  // namespace tessary
