#include "output_file.h"

#include "file_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

std::string OutputFile::TemporaryPathFor(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".partial";
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) RaiseInOutError(kAccessDenied);
        if (!S_ISREG(info.st_mode)) {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) RaiseLastOsError(path_);
        }
        // Replacing by rename would otherwise succeed where writing the file itself is refused.
        else if (::access(path_.c_str(), W_OK) != 0) RaiseLastOsError(path_);
    }
    if (fd_ < 0) {
        temporaryPath_ = TemporaryPathFor(path_);
        fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) RaiseLastOsError(temporaryPath_);
    }
    buffer_.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
    if (!buffer_) {
        Abandon();
        throw EOutOfMemory();
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) Abandon();
}

void OutputFile::Abandon() noexcept {
    ::close(fd_);
    fd_ = -1;
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

void OutputFile::Put(std::uint64_t offset, const std::uint8_t* source, std::size_t count) {
    const bool straight = temporaryPath_.empty();
    if (straight && offset != written_) RaiseInOutError(InOutCodeFromErrno(ESPIPE, path_));
    while (count > 0) {
        const ssize_t put = straight ? ::write(fd_, source, count) : ::pwrite(fd_, source, count, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            RaiseLastOsError(straight ? path_ : temporaryPath_);
        }
        if (put == 0) RaiseInOutError(kDiskFull);
        source += put;
        offset += static_cast<std::uint64_t>(put);
        count -= static_cast<std::size_t>(put);
    }
}

void OutputFile::Flush() {
    Put(written_, buffer_.get(), buffered_);
    written_ += buffered_;
    buffered_ = 0;
}

void OutputFile::WriteAt(std::uint64_t offset, const void* source, std::size_t count) {
    Flush();
    Put(offset, static_cast<const std::uint8_t*>(source), count);
}

void OutputFile::WriteBlock(const void* source, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    if (buffered_ + count > kBufferSize) {
        Flush();
        if (count >= kBufferSize) {
            Put(written_, bytes, count);
            written_ += count;
            return;
        }
    }
    std::memcpy(buffer_.get() + buffered_, bytes, count);
    buffered_ += count;
}

void OutputFile::WriteByte(std::uint8_t value) { WriteBlock(&value, 1); }

void OutputFile::Close() {
    Flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
        RaiseInOutError(InOutCodeFromErrno(err, temporaryPath_.empty() ? path_ : temporaryPath_));
    }
    if (temporaryPath_.empty()) return;
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporaryPath_.c_str());
        RaiseInOutError(InOutCodeFromErrno(err, path_));
    }
}

}  // namespace tessary
