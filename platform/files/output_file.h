#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessary {

// A file created or replaced as a whole. The bytes go to a temporary file beside the target,
// which replaces the target only when Close() has written everything: a save that fails or
// is abandoned leaves an existing file of that name untouched and no partial file behind.
// An existing target that is not a regular file (a device, a FIFO, a socket) is written
// straight through in one forward pass instead: replacing it would destroy it.
// Writes are collected in a buffer so that small pieces do not each cost a system call.
// Every failure raises EInOutError.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void WriteBlock(const void* source, std::size_t count);
    void WriteByte(std::uint8_t value);
    // Bytes written so far: the offset of the next byte.
    std::uint64_t Position() const { return written_ + buffered_; }
    // Replaces bytes already written, for lengths that are known only after what they count.
    // A target written straight through cannot go back: that raises EInOutError.
    void WriteAt(std::uint64_t offset, const void* source, std::size_t count);
    // Flushes, closes and moves the finished file into place.
    void Close();

    // Where the bytes go until Close(); a later save to the same target reuses the name.
    static std::string TemporaryPathFor(const std::string& path);

private:
    void Flush();
    void Put(std::uint64_t offset, const std::uint8_t* source, std::size_t count);
    void Abandon() noexcept;

    static constexpr std::size_t kBufferSize = 128 * 1024;

    std::string path_;
    std::string temporaryPath_;  // empty when writing straight through
    int fd_ = -1;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t buffered_ = 0;
    std::uint64_t written_ = 0;  // bytes handed to the file, not counting the buffer
};

}  // namespace tessary
