#include "output_file.h"

#include <cstring>

namespace tessary {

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
