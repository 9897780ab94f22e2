#include "output_file.h"

#include "file_errors.h"
#include "folder_separators.h"
#include "temporary_files.h"
#include "temporary_names.h"

#include <cstring>

namespace tessary {

void OutputFile::CreateTemporary(const std::string& target) {
    const std::string folder = FolderPartOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath_ = folder + TemporaryFileName();
        // Noted before it exists, so that no moment passes when a signal would leave it behind.
        registration_ = RegisterTemporaryFile(temporaryPath_);
        file_ = CreateNewFile(temporaryPath_);
        if (file_ != kNoFile) return;
        const int err = LastSystemError();
        ForgetTemporaryFile(registration_);
        registration_ = -1;
        if (err != kSystemErrorFileExists) {
            temporaryPath_.clear();
            RaiseFileError(FileAction::Create, path_, err);
        }
    }
    temporaryPath_.clear();
    RaiseFileError(FileAction::Create, path_, kSystemErrorFileExists);
}

void OutputFile::Flush() {
    Put(written_, buffer_.get(), buffered_);
    written_ += buffered_;
    buffered_ = 0;
}

void OutputFile::WriteAt(std::uint64_t offset, const void* source, std::size_t count) {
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

}  // namespace tessary
