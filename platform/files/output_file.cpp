/*
 * Buffers output and picks where it goes: an inherited descriptor, a scratch file, or a temporary
 * file in the target's folder. The constructor settles the route; later writes reach file_ through
 * Put whichever was taken. The buffer holds the bytes that start at offset written_, so written_ +
 * buffered_ is the next offset.
 */
#include "output_file.h"

#include "file_errors.h"
#include "folder_separators.h"
#include "standard_descriptors.h"
#include "temporary_files.h"
#include "temporary_names.h"

#include <cstring>

namespace tessary {

OutputFile::OutputFile(std::string path, bool seeksBack) : path_(std::move(path)) {
    buffer_.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
    if (!buffer_) throw EOutOfMemory();
    const int inherited = DescriptorNamedBy(path_, StandardOutput);
    if (inherited < 0) {
        OpenNamed(seeksBack);
        return;
    }
    const NativeFile file = DuplicateInheritedFile(inherited);
    if (file == kNoFile) RaiseFileError(FileAction::Open, path_, LastSystemError());
    OpenStraight(file, seeksBack);
}

void OutputFile::OpenStraight(NativeFile file, bool seeksBack) {
    if (!seeksBack) {
        file_ = file;
        sequential_ = true;
        return;
    }
    straightFile_ = file;
    file_ = OpenScratchFile();
    if (file_ == kNoFile) {
        // Saved first, since closing may change the last error. The close is needed here: this
        // runs within the constructor, and a throw there skips the destructor.
        const int err = LastSystemError();
        CloseNativeFile(straightFile_);
        straightFile_ = kNoFile;
        const ScratchFolder folder = ScratchFolderOfSystem();
        RaiseTemporaryFileError(FileAction::Scratch, path_, err, folder.Path, folder.Variable);
    }
}

void OutputFile::CreateTemporary(const std::string& target, bool replacing) {
    const std::string folder = FolderPartOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath_ = folder + TemporaryFileName();
        // Noted before it exists, so that no moment passes when a signal would leave it behind.
        registration_ = RegisterTemporaryFile(temporaryPath_);
        file_ = CreateNewFile(temporaryPath_);
        if (file_ != kNoFile) return;
        const int err = LastSystemError();
        // Gives the slot back before the next name is tried; only a name already taken is worth
        // another attempt.
        ForgetTemporaryFile(registration_);
        registration_ = -1;
        if (err != kSystemErrorFileExists) {
            temporaryPath_.clear();
            if (replacing) RaiseTemporaryFileError(FileAction::Replace, path_, err, folder, "");
            RaiseFileError(FileAction::Create, path_, err);
        }
    }
    temporaryPath_.clear();
    RaiseFileError(FileAction::Create, path_, kSystemErrorFileExists);
}

void OutputFile::Flush() {
    // written_ moves only afterwards, because Put on a sequential output refuses an offset other
    // than written_.
    Put(written_, buffer_.get(), buffered_);
    written_ += buffered_;
    buffered_ = 0;
}

void OutputFile::WriteAt(std::uint64_t offset, const void* source, std::size_t count) {
    // With written_ 1000 and buffered_ 50, four bytes at 1010 are patched at index 10; at 998 they
    // straddle the start, so the buffer goes out first and Put overwrites them.
    if (offset >= written_ && offset + count <= written_ + buffered_) {
        std::memcpy(buffer_.get() + (offset - written_), source, count);
        return;
    }
    Flush();
    Put(offset, static_cast<const std::uint8_t*>(source), count);
}

void OutputFile::WriteBlock(const void* source, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    if (buffered_ + count > kBufferSize) {
        Flush();
        // A piece that would fill the whole buffer skips the copy.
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

// The pointer holds until the next write or Flush; a count above kBufferSize would overrun even an
// empty buffer.
std::uint8_t* OutputFile::Reserve(std::size_t count) {
    if (buffered_ + count > kBufferSize) Flush();
    return buffer_.get() + buffered_;
}

}  // namespace tessary
