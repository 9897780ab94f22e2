#include "node_names.h"

#include "windows_1252.h"

namespace tessary {

namespace {

void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::uint16_t Unit16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t U32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24);
}

// `characters` units of `unit` bytes at `names`, as `count` NUL-ended names; nothing when they
// are not exactly that.
std::optional<std::vector<std::string>> Names(const std::uint8_t* names, std::size_t characters, std::size_t unit,
                                              std::size_t count) {
    std::vector<std::string> read;
    std::string name;
    for (std::size_t i = 0; i < characters; ++i) {
        std::uint32_t code = unit == 1 ? FromWindows1252(names[i]) : Unit16(names + 2 * i);
        if (unit == 2 && code >= 0xD800 && code < 0xE000) {
            // A surrogate pair is one character; a lone surrogate is no UTF-16.
            const std::uint32_t next = i + 1 < characters ? Unit16(names + 2 * (i + 1)) : 0;
            if (code >= 0xDC00 || next < 0xDC00 || next >= 0xE000) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        if (code == 0) {
            read.push_back(name);
            name.clear();
        } else {
            AppendUtf8(name, code);
        }
    }
    if (!name.empty() || read.size() != count) return std::nullopt;
    return read;
}

// Whether `characters` units at `names` have the form of a UTF-16 table of `count` names: each
// ends in a pair of zero bytes at an even offset and none is empty. A one-byte table does not
// (its zeros are single, and its pairs read as characters run past the table), while a UTF-16
// table read one byte at a time may well look like one (CJK names whose high bytes are letters,
// with an empty name at each terminator's second byte), so the pairs decide first.
bool HasUtf16Form(const std::uint8_t* names, std::size_t characters, std::size_t count) {
    std::size_t ended = 0;
    bool empty = true;
    for (std::size_t i = 0; i < characters; ++i) {
        if (Unit16(names + 2 * i) != 0) {
            empty = false;
            continue;
        }
        if (empty) return false;
        ++ended;
        empty = true;
    }
    return empty && ended == count;
}

}  // namespace

std::optional<std::vector<std::string>> ReadNodeNameTable(const std::uint8_t* file, std::size_t start, std::size_t end) {
    if (start > end || end - start < 8) return std::nullopt;
    const std::uint32_t count = U32(file + start);
    const std::uint32_t characters = U32(file + start + 4);
    const std::uint8_t* names = file + start + 8;
    const std::size_t room = end - start - 8;
    if (characters <= room / 2 && HasUtf16Form(names, characters, count)) return Names(names, characters, 2, count);
    if (characters > room) return std::nullopt;
    return Names(names, characters, 1, count);
}

}  // namespace tessary
