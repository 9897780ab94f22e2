#include "output_file.h"

#include "file_errors.h"
#include "folder_separators.h"
#include "temporary_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <utility>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

// The file a chain of symbolic links ends at (or would be created as). A loop is left to the
// open that follows, which reports it.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return path;
        link.resize(static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : FolderPartOf(path) + link;
    }
    return path;
}

}  // namespace

ScratchFolder ScratchFolderOfSystem() {
    const char* folder = std::getenv("TMPDIR");
    if (folder && *folder) return {folder, "$TMPDIR"};
    return {"/tmp", ""};
}

// A file of no name for bytes that must be complete before they go to a pipe or device.
NativeFile OpenScratchFile() {
    const std::string where = ScratchFolderOfSystem().Path;
    int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    std::string name = where + "/.tessary-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

void CloseNativeFile(NativeFile file) noexcept { ::close(file); }

void OutputFile::OpenNamed(bool seeksBack) {
    target_ = FollowLinks(path_);
    struct stat info {};
    if (::stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) RaiseFileError(FileAction::Create, path_, kSystemErrorIsADirectory);
        if (!S_ISREG(info.st_mode)) {
            const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) RaiseFileError(FileAction::Open, path_, errno);
            OpenStraight(fd, seeksBack);
            return;
        }
        // Replacing by rename would otherwise succeed where writing the file itself is refused.
        if (::access(target_.c_str(), W_OK) != 0) RaiseFileError(FileAction::Open, path_, errno);
    } else if (errno != ENOENT) {
        // A loop of links, or a name through a file: a new file there would replace a link.
        RaiseFileError(FileAction::Create, path_, errno);
    }
    CreateTemporary(target_, info.st_mode != 0);
    if (info.st_mode != 0) {
        // Owner first: changing it may clear the set-ID bits that the mode then restores.
        [[maybe_unused]] const int owned = ::fchown(file_, info.st_uid, info.st_gid);
        ::fchmod(file_, info.st_mode & 07777);
    }
}

NativeFile CreateNewFile(const std::string& path) {
    // 0666 and the process's umask, as for any new file; a replaced file's mode follows.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

OutputFile::~OutputFile() {
    if (file_ >= 0) Abandon();
}

void OutputFile::Abandon() noexcept {
    ::close(file_);
    file_ = kNoFile;
    if (straightFile_ >= 0) ::close(straightFile_);
    straightFile_ = kNoFile;
    if (temporaryPath_.empty()) return;
    ::unlink(temporaryPath_.c_str());
    ForgetTemporaryFile(registration_);
}

void OutputFile::Put(std::uint64_t offset, const std::uint8_t* source, std::size_t count) {
    if (sequential_ && offset != written_) RaiseFileError(FileAction::Write, path_, ESPIPE);
    while (count > 0) {
        const ssize_t put = sequential_ ? ::write(file_, source, count) : ::pwrite(file_, source, count, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(FileAction::Write, path_, errno);
        }
        if (put == 0) RaiseShortTransfer(FileAction::Write, path_);
        source += put;
        offset += static_cast<std::uint64_t>(put);
        count -= static_cast<std::size_t>(put);
    }
}

void OutputFile::CopyScratchToTarget() {
    const std::uint64_t total = written_;
    file_ = std::exchange(straightFile_, file_);  // the target now takes bytes in order
    const int scratch = straightFile_;
    sequential_ = true;
    written_ = 0;
    for (std::uint64_t at = 0; at < total;) {
        const ssize_t got = ::pread(scratch, buffer_.get(), std::min<std::uint64_t>(kBufferSize, total - at), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) RaiseFileError(FileAction::Read, path_, got < 0 ? errno : EIO);
        Put(at, buffer_.get(), static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
        written_ = at;
    }
}

void OutputFile::Close() {
    Flush();
    if (straightFile_ >= 0) CopyScratchToTarget();
    if (straightFile_ >= 0) ::close(straightFile_);
    straightFile_ = kNoFile;
    const int fd = file_;
    file_ = kNoFile;
    if (::close(fd) != 0) {
        const int err = errno;
        if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
        ForgetTemporaryFile(registration_);
        RaiseFileError(FileAction::Write, path_, err);
    }
    if (temporaryPath_.empty()) return;
    const int renamed = ::rename(temporaryPath_.c_str(), target_.c_str());
    const int err = errno;
    if (renamed != 0) ::unlink(temporaryPath_.c_str());
    ForgetTemporaryFile(registration_);
    if (renamed != 0) RaiseFileError(FileAction::Replace, path_, err);
}

}  // namespace tessary
