#include "input_file.h"

#include "file_errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseLastOsError(path_);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t InputFile::Size() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) RaiseLastOsError(path_);
    if (S_ISDIR(info.st_mode)) RaiseInOutError(kAccessDenied);
    return static_cast<std::uint64_t>(info.st_size);
}

void InputFile::ReadBlock(void* destination, std::size_t count) {
    auto* cursor = static_cast<unsigned char*>(destination);
    while (count > 0) {
        const ssize_t got = ::read(fd_, cursor, count);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseLastOsError(path_);
        }
        if (got == 0) RaiseInOutError(kReadBeyondEnd);
        cursor += got;
        count -= static_cast<std::size_t>(got);
    }
}

void InputFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) RaiseLastOsError(path_);
}

}  // namespace tessary
