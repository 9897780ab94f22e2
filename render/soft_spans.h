#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tessary {

// Calls visit(start, end) for each span of up to 32 columns of a row of 8-bit matte in which the
// matte lies strictly between 0 and 255 somewhere: only there does a soft edge need work, and
// edges are few in a row, so the spans without are passed over a vector at a time.
template <typename Visit>
void ForEachSoftSpan(const std::uint8_t* matte, std::size_t width, Visit visit) {
    constexpr std::size_t kSpan = 32;
    for (std::size_t start = 0; start < width; start += kSpan) {
        const std::size_t end = std::min(width, start + kSpan);
        unsigned soft = 0;
        for (std::size_t x = start; x < end; ++x) soft |= static_cast<std::uint8_t>(matte[x] - 1) < 254;
        if (soft) visit(start, end);
    }
}

// The same for 16-bit matte, its high and low bytes in planes of their own: soft where it is
// neither 0 nor 65535.
template <typename Visit>
void ForEachSoftSpan(const std::uint8_t* high, const std::uint8_t* low, std::size_t width, Visit visit) {
    constexpr std::size_t kSpan = 32;
    for (std::size_t start = 0; start < width; start += kSpan) {
        const std::size_t end = std::min(width, start + kSpan);
        unsigned soft = 0;
        for (std::size_t x = start; x < end; ++x) soft |= ((high[x] | low[x]) != 0) & ((high[x] & low[x]) != 255);
        if (soft) visit(start, end);
    }
}

}  // namespace tessary
