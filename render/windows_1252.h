#pragma once

#include <cstdint>
#include <optional>

namespace tessary {

// The code point of a Windows-1252 byte; the five unassigned bytes (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) keep their Latin-1 code points, as Windows itself maps them.
std::uint32_t FromWindows1252(std::uint8_t byte);

// The Windows-1252 byte of a code point, or nothing when the code page has no such character;
// U+0081, U+008D, U+008F, U+0090 and U+009D count as having none.
std::optional<std::uint8_t> ToWindows1252(std::uint32_t code);

}  // namespace tessary
