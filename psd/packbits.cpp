#include "packbits.h"

#include <cstring>

namespace tessary {

namespace {
constexpr std::size_t kLongestPacket = 128;
constexpr std::size_t kShortestRun = 3;  // a run of two costs what a literal pair costs

std::size_t RunLength(const std::uint8_t* values, std::size_t at, std::size_t count) {
    std::size_t length = 1;
    while (at + length < count && length < kLongestPacket && values[at + length] == values[at]) ++length;
    return length;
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
        while (at < count && at - start < kLongestPacket && RunLength(values, at, count) < kShortestRun) ++at;
        const std::size_t length = at - start;
        *cursor++ = static_cast<std::uint8_t>(length - 1);
        std::memcpy(cursor, values + start, length);
        cursor += length;
    }
    return static_cast<std::size_t>(cursor - out);
}

}  // namespace tessary
