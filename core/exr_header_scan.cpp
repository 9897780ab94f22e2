#include "exr_header_scan.h"

#include <algorithm>
#include <cstring>

namespace tessary {

namespace {

constexpr std::size_t kVersionField = 4, kFirstHeader = 8;
constexpr std::uint32_t kMultiPartFlag = 0x1000;

std::int32_t Word(const std::uint8_t* at) {
    return static_cast<std::int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t{at[3]} << 24));
}

// The end of the NUL-terminated text at `at`, or `size`.
std::size_t TextEnd(const std::uint8_t* bytes, std::size_t size, std::size_t at) {
    const void* nul = std::memchr(bytes + at, 0, size - at);
    return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes) : size;
}

void NoteWindow(ExrHeaderScan& scan, const std::string& name, const std::uint8_t* box) {
    const std::int64_t width = std::int64_t{Word(box + 8)} - Word(box) + 1;
    const std::int64_t height = std::int64_t{Word(box + 12)} - Word(box + 4) + 1;
    if (width <= 0 || height <= 0) return;
    scan.LargestWindow = std::max(scan.LargestWindow, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    if (name == "dataWindow") scan.WidestDataWindow = std::max(scan.WidestDataWindow, width);
}

}  // namespace

ExrHeaderScan ScanExrHeaders(const std::uint8_t* bytes, std::size_t size) {
    ExrHeaderScan scan;
    if (size < kFirstHeader) {
        scan.Damage = "the file ends within its first 8 bytes";
        return scan;
    }
    const bool multiPart = (static_cast<std::uint32_t>(Word(bytes + kVersionField)) & kMultiPartFlag) != 0;
    std::size_t at = kFirstHeader;
    for (int header = 0;; ++header) {
        if (at >= size) {
            scan.Damage = "header " + std::to_string(header) + " runs past the end of the file";
            return scan;
        }
        // An empty header closes a multi-part file's list.
        if (bytes[at] == 0 && (header > 0 || !multiPart)) return scan;
        while (at < size && bytes[at] != 0) {
            const std::size_t nameEnd = TextEnd(bytes, size, at);
            const std::size_t typeEnd = nameEnd < size ? TextEnd(bytes, size, nameEnd + 1) : size;
            const std::string name(reinterpret_cast<const char*>(bytes + at), nameEnd - at);
            if (typeEnd + 5 > size) {
                scan.Damage = "attribute '" + name + "' runs past the end of the file";
                return scan;
            }
            const std::int32_t length = Word(bytes + typeEnd + 1);
            at = typeEnd + 5;
            if (length < 0 || static_cast<std::size_t>(length) > size - at) {
                scan.Damage = "attribute '" + name + "' declares " + std::to_string(length) + " bytes, more than the file holds";
                return scan;
            }
            const bool box = std::strcmp(reinterpret_cast<const char*>(bytes + nameEnd + 1), "box2i") == 0 && length == 16;
            if (box && (name == "displayWindow" || name == "dataWindow")) NoteWindow(scan, name, bytes + at);
            at += static_cast<std::size_t>(length);
        }
        ++at;  // the header's closing NUL
        if (!multiPart) return scan;
    }
}

}  // namespace tessary
