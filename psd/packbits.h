#pragma once

#include <cstddef>
#include <cstdint>

namespace tessary {

// The most bytes PackBits makes of `count` bytes: all literals, a header per 128.
constexpr std::size_t PackBitsBound(std::size_t count) { return count + (count + 127) / 128; }

// PackBits with runs where they pay: three or more equal bytes become a run packet (header
// 257 - n, one value), everything else literal packets (header n - 1, n values), at most 128
// bytes a packet. Writes at most PackBitsBound(count) bytes to `out`; gives how many.
std::size_t PackBits(const std::uint8_t* values, std::size_t count, std::uint8_t* out);

}  // namespace tessary
