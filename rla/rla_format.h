#pragma once

#include <cstddef>
#include <cstdint>

namespace tessary {

// One pixel of a file of six one-byte blocks; field k comes from the k-th channel block of its row.
struct SourcePixel {
    std::uint8_t Red, Green, Blue, Matte, Extra, ObjectId;
    bool operator==(const SourcePixel&) const = default;
};
static_assert(sizeof(SourcePixel) == 6);

// The parts of an RLA file that the reader uses. All numbers are big-endian.
namespace rla {
constexpr std::size_t kLastColumnOffset = 0;      // 32-bit word, low 24 bits count
constexpr std::size_t kLastRowOffset = 4;         // the same
constexpr std::size_t kFormatMarkOffset = 416;    // must hold kFormatMark
constexpr std::uint8_t kFormatMark = 0x4F;        // 'O'
constexpr std::size_t kRowOffsetTable = 740;      // one 32-bit word per row, bottom row first
constexpr std::size_t kChannelBlocksPerRow = 6;   // red, green, blue, matte, extra, object ID
constexpr std::size_t kMinimumRowBytes = 2 * kChannelBlocksPerRow;  // a byte count per block
// Row offsets keep 24 bits, except in files too large for 24 bits to address.
constexpr std::size_t kLargestNarrowFile = 0xFFFFFF;
}  // namespace rla

inline bool PassesFormatTest(const std::uint8_t* bytes, std::size_t size) {
    return size > rla::kFormatMarkOffset && bytes[rla::kFormatMarkOffset] == rla::kFormatMark;
}

// A file the reader decodes: its header declares a channel layout, or it has the format mark.
bool IsReadableRla(const std::uint8_t* bytes, std::size_t size);

}  // namespace tessary
