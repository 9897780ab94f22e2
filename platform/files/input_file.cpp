#include "input_file.h"

#include "file_errors.h"
#include "standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    const int inherited = DescriptorNamedBy(path_, StandardInput);
    fd_ = inherited >= 0 ? ::fcntl(inherited, F_DUPFD_CLOEXEC, 0) : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseFileError(FileAction::Open, path_, errno);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> InputFile::Size() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) RaiseFileError(FileAction::Read, path_, errno);
    if (S_ISDIR(info.st_mode)) RaiseFileError(FileAction::Open, path_, EISDIR);
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t InputFile::ReadSome(void* destination, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(fd_, destination, count);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) RaiseFileError(FileAction::Read, path_, errno);
    }
}

void InputFile::ReadBlock(void* destination, std::size_t count) {
    auto* cursor = static_cast<unsigned char*>(destination);
    while (count > 0) {
        const std::size_t got = ReadSome(cursor, count);
        if (got == 0) RaiseShortTransfer(FileAction::Read, path_);
        cursor += got;
        count -= got;
    }
}

void InputFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) RaiseFileError(FileAction::Read, path_, errno);
}

}  // namespace tessary
