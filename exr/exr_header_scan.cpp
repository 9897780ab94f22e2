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

// The length of each type the library reads whole whatever the attribute declares.
struct FixedType {
    const char* Name;
    std::int32_t Bytes;
};
constexpr FixedType kFixedTypes[] = {
    {"int", 4},      {"float", 4},     {"double", 8},     {"compression", 1}, {"lineOrder", 1}, {"envmap", 1},
    {"deepImageState", 1}, {"box2i", 16}, {"box2f", 16},  {"v2i", 8},         {"v2f", 8},       {"v2d", 16},
    {"v3i", 12},     {"v3f", 12},      {"v3d", 24},       {"m33f", 36},       {"m33d", 72},     {"m44f", 64},
    {"m44d", 128},   {"rational", 8},  {"timecode", 8},   {"keycode", 28},    {"chromaticities", 32}, {"tiledesc", 9}};

// Why the library would read past the value or set aside more than the file holds, or "".
std::string ValueDamage(const std::string& type, const std::uint8_t* value, std::int32_t length) {
    for (const FixedType& fixed : kFixedTypes)
        if (type == fixed.Name && length != fixed.Bytes)
            return "declares " + std::to_string(length) + " bytes for its " + type + " of " + std::to_string(fixed.Bytes);
    if (type == "preview") {
        // Width and height, then 4 bytes a pixel.
        if (length < 8) return "holds a preview shorter than its size";
        const std::uint64_t pixels = std::uint64_t(static_cast<std::uint32_t>(Word(value))) * static_cast<std::uint32_t>(Word(value + 4));
        if (pixels != static_cast<std::uint64_t>(length - 8) / 4 || length % 4 != 0) return "holds a preview of another size than its value";
    }
    if (type == "floatvector" && length % 4 != 0) return "holds a float vector of " + std::to_string(length) + " bytes";
    if (type == "chlist") {
        // Each channel is its name, a NUL and 16 bytes; an empty name ends the list, at the end of the value.
        std::int32_t at = 0;
        while (at < length && value[at] != 0) {
            const void* nul = std::memchr(value + at, 0, static_cast<std::size_t>(length - at));
            if (!nul) return "holds a channel list cut short";
            at = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - value) + 1 + 16;
        }
        if (at + 1 != length) return "holds a channel list that does not end where its value does";
    }
    if (type == "stringvector") {
        // Each string is its length, then its bytes.
        for (std::int32_t at = 0; at < length;) {
            if (length - at < 4) return "holds a string vector cut short";
            const std::int32_t text = Word(value + at);
            if (text < 0 || text > length - at - 4) return "holds a string longer than its value";
            at += 4 + text;
        }
    }
    return "";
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
            const std::string type(reinterpret_cast<const char*>(bytes + nameEnd + 1), typeEnd - nameEnd - 1);
            if (const std::string damage = ValueDamage(type, bytes + at, length); !damage.empty()) {
                scan.Damage = "attribute '" + name + "' " + damage;
                return scan;
            }
            if (type == "box2i" && (name == "displayWindow" || name == "dataWindow")) NoteWindow(scan, name, bytes + at);
            at += static_cast<std::size_t>(length);
        }
        ++at;  // the header's closing NUL
        if (!multiPart) return scan;
    }
}

}  // namespace tessary
