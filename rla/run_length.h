#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessary {

// RLA run-length packets: a header h below 128 repeats the next byte h + 1 times, a header of
// 128 or more is followed by 256 - h literal bytes. A packet may give more pixels than the row
// has left: its bytes are consumed, the extra pixels dropped.
//
// Decodes one byte plane of `width` values from `pos` into `row`, reading no byte at or past
// `end`; returns where the packets end, or kPacketsOverrun when they would pass `end`.
// `counts` sees every packet: the six-block reading charges its byte counts there. It is taken
// by value so that its budget stays in a register: the row's stores could alias it otherwise.
constexpr std::size_t kPacketsOverrun = SIZE_MAX;

template <typename Counts>
std::size_t DecodePackets(const std::uint8_t* b, std::size_t pos, std::size_t end, std::uint8_t* row, std::int32_t width,
                          Counts counts) {
    constexpr std::int32_t kLongestPacket = 128;
    // Neighbouring runs of one value, common in flat areas, are filled in one go.
    std::int32_t fillStart = 0;
    std::int32_t fillLength = 0;
    std::uint8_t fillValue = 0;
    const auto flush = [&] {
        std::memset(row + fillStart, fillValue, static_cast<std::size_t>(fillLength));
        fillLength = 0;
    };
    std::int32_t column = 0;
    for (;;) {
        if (pos >= end) return kPacketsOverrun;
        const unsigned header = b[pos++];
        if (header >= 128) {
            const auto count = static_cast<std::int32_t>(256 - header);
            if (end - pos < static_cast<std::size_t>(count)) return kPacketsOverrun;
            const std::int32_t kept = std::min(count, width - column);
            if (fillLength > 0) flush();
            if (kept == kLongestPacket)
                std::memcpy(row + column, b + pos, kLongestPacket);  // a fixed size compiles to a few stores
            else
                std::memcpy(row + column, b + pos, static_cast<std::size_t>(kept));
            pos += static_cast<std::size_t>(count);
            column += count;
            counts.Charge(count);
        } else {
            if (pos >= end) return kPacketsOverrun;
            const std::uint8_t value = b[pos++];
            const auto count = static_cast<std::int32_t>(header) + 1;
            const std::int32_t kept = std::min(count, width - column);
            if (fillLength > 0 && value != fillValue) flush();
            if (fillLength == 0) {
                fillStart = column;
                fillValue = value;
            }
            fillLength += kept;
            column += count;
            counts.Charge(1);
        }
        if (column >= width) break;
        if (!counts.Continue(pos)) return kPacketsOverrun;
    }
    if (fillLength > 0) flush();
    return pos;
}

// Records whose stated length bounds their packets: nothing to charge.
struct BoundedRecord {
    void Charge(std::int32_t) {}
    bool Continue(std::size_t&) { return true; }
};

// The six-block reading's byte counts: charged one unit per value byte; one that runs out
// before the row is complete is followed by a fresh count.
struct FreshCounts {
    const std::uint8_t* bytes;
    std::size_t end;
    std::int32_t budget;
    void Charge(std::int32_t units) { budget -= units; }
    bool Continue(std::size_t& pos) {
        if (budget > 0) return true;
        if (end - pos < 2) return false;
        budget = (bytes[pos] << 8) | bytes[pos + 1];
        pos += 2;
        return true;
    }
};

}  // namespace tessary
