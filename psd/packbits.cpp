#include "packbits.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tessary {

namespace {
constexpr std::size_t kLongestPacket = 128;
constexpr std::size_t kShortestRun = 3;  // a run of two costs what a literal pair costs
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Eight bytes as one word, the byte at the lowest address lowest, so that bit order is byte order.
std::uint64_t Word(const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Of a word's bytes, the first that is not 0, or 8.
std::size_t FirstNonZeroByte(std::uint64_t word) { return static_cast<std::size_t>(std::countr_zero(word)) / 8; }

// Of a word's bytes, the first that is 0, or 8. The lowest flag is exact: a borrow runs only
// upwards from a zero byte.
std::size_t FirstZeroByte(std::uint64_t word) { return FirstNonZeroByte((word - kOnes) & ~word & (kOnes << 7)); }

// How many bytes from `at` equal values[at], up to a packet: eight at a time.
std::size_t RunLength(const std::uint8_t* values, std::size_t at, std::size_t count) {
    const std::size_t limit = std::min(count - at, kLongestPacket);
    const std::uint64_t same = kOnes * values[at];
    std::size_t length = 1;
    for (; length + 8 <= limit; length += 8) {
        const std::uint64_t differing = Word(values + at + length) ^ same;
        if (differing != 0) return length + FirstNonZeroByte(differing);
    }
    while (length < limit && values[at + length] == values[at]) ++length;
    return length;
}

// Where a literal packet from `start` ends: at the first byte that starts a run worth packing,
// or a packet's length on. Eight positions at a time: byte k of the word is 0 where three equal
// bytes start at position k.
std::size_t LiteralEnd(const std::uint8_t* values, std::size_t start, std::size_t count) {
    const std::size_t end = std::min(count, start + kLongestPacket);
    std::size_t at = start;
    for (; at < end && at + 10 <= count; at += 8) {
        const std::uint64_t first = Word(values + at), second = Word(values + at + 1), third = Word(values + at + 2);
        const std::size_t run = FirstZeroByte((first ^ second) | (second ^ third));
        if (run < 8) return at + run;  // within the packet: the word starts at most 120 bytes in
    }
    for (; at < end; ++at)
        if (at + 2 < count && values[at] == values[at + 1] && values[at + 1] == values[at + 2]) break;
    return at;
}
}  // namespace

std::size_t PackBits(const std::uint8_t* values, std::size_t count, std::uint8_t* out) {
    std::uint8_t* cursor = out;
    std::size_t at = 0;
    while (at < count) {
        const std::size_t run = RunLength(values, at, count);
        if (run >= kShortestRun) {
            *cursor++ = static_cast<std::uint8_t>(257 - run);
            *cursor++ = values[at];
            at += run;
            continue;
        }
        const std::size_t start = at;
        at = LiteralEnd(values, start, count);
        const std::size_t length = at - start;
        *cursor++ = static_cast<std::uint8_t>(length - 1);
        std::memcpy(cursor, values + start, length);
        cursor += length;
    }
    return static_cast<std::size_t>(cursor - out);
}

}  // namespace tessary
