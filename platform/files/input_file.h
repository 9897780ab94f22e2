#pragma once

#include "native_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

// The length of `path` when it names a regular file; nothing otherwise, or when it cannot be
// read. For weighing progress before anything is opened.
std::optional<std::uint64_t> SizeOfRegularFile(const std::string& path);

// An existing file opened for reading only; "-", /dev/stdin and /dev/fd/N read the descriptor
// the process inherited. Every operation raises EInOutError when it fails.
class InputFile {
public:
    explicit InputFile(std::string path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The length of a regular file; nothing for a pipe, a device or a socket, whose bytes are
    // known only once read to their end.
    std::optional<std::uint64_t> Size();
    // Fills exactly `count` bytes; a file that ends first raises "Read beyond end of file".
    void ReadBlock(void* destination, std::size_t count);
    // Reads what is there, up to `count` bytes; 0 at the end of the file.
    std::size_t ReadSome(void* destination, std::size_t count);
    void Close();

private:
    std::string path_;
    NativeFile file_ = kNoFile;
};

}  // namespace tessary
