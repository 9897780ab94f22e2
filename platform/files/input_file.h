#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

// An existing file opened for reading only. Every operation raises EInOutError when it fails.
class InputFile {
public:
    explicit InputFile(std::string path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t Size();
    // Fills exactly `count` bytes; a file that ends first raises "Read beyond end of file".
    void ReadBlock(void* destination, std::size_t count);
    void Close();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace tessary
