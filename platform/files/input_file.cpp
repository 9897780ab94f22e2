#include "input_file.h"

#include "file_errors.h"

namespace tessary {

void InputFile::ReadBlock(void* destination, std::size_t count) {
    auto* cursor = static_cast<unsigned char*>(destination);
    while (count > 0) {
        const std::size_t got = ReadSome(cursor, count);
        if (got == 0) RaiseShortTransfer(FileAction::Read, path_);
        cursor += got;
        count -= got;
    }
}

}  // namespace tessary
