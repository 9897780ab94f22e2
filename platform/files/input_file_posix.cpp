#include "input_file.h"

#include "file_errors.h"
#include "standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

std::optional<std::uint64_t> SizeOfRegularFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    const int inherited = DescriptorNamedBy(path_, StandardInput);
    file_ = inherited >= 0 ? DuplicateInheritedFile(inherited) : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_ < 0) RaiseFileError(FileAction::Open, path_, errno);
}

InputFile::~InputFile() {
    if (file_ >= 0) ::close(file_);
}

std::optional<std::uint64_t> InputFile::Size() {
    struct stat info {};
    if (::fstat(file_, &info) != 0) RaiseFileError(FileAction::Read, path_, errno);
    if (S_ISDIR(info.st_mode)) RaiseFileError(FileAction::Open, path_, kSystemErrorIsADirectory);
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t InputFile::ReadSome(void* destination, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(file_, destination, count);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) RaiseFileError(FileAction::Read, path_, errno);
    }
}

void InputFile::Close() {
    const int fd = file_;
    file_ = kNoFile;
    if (::close(fd) != 0) RaiseFileError(FileAction::Read, path_, errno);
}

}  // namespace tessary
