#include "windows_1252.h"

namespace tessary {

namespace {

// Windows-1252's letters and signs at 0x80 to 0x9F; the five unassigned bytes keep their
// Latin-1 code points.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::uint32_t FromWindows1252(std::uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte; }

std::optional<std::uint8_t> ToWindows1252(std::uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<std::uint8_t>(code);
    // Every assigned character of 0x80 to 0x9F lies above U+00FF, so the unassigned bytes'
    // Latin-1 stand-ins never match here.
    if (code <= 0xFF) return std::nullopt;
    for (std::uint8_t i = 0; i < 32; ++i)
        if (kWindows1252High[i] == code) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

}  // namespace tessary
