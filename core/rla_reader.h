#pragma once

#include "channel_plan.h"
#include "conversion_link.h"
#include "conversion_state.h"
#include "growing_array.h"
#include "input_bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

// Reads one RLA or RPF file into a ConversionState. The cursor through the file is the
// reader's own and lasts one decode.
class RlaReader {
public:
    RlaReader(const InputBytes& file, const DecodeOptions& options, ConversionLink& link, ConversionState& image)
        : file_(file), options_(options), link_(link), image_(image) {}

    // Replaces the image, its size and its census; reports the rows on the link's step progress.
    void DecodeImage();

    // The steps of the six-block reading. ReadLong keeps the word's low 24 bits.
    std::int32_t ReadLong();
    std::int32_t ReadShort();
    void ReadRowOffsets();
    // One channel block at ReadPos into plane `slot` of the row at RowStart. Its byte count is a
    // budget charged per value byte: when it runs out before the row is complete, a fresh count
    // follows; the block ends with the packet that completes the row.
    void DecodeChannel(int slot);

    std::size_t ReadPos = 0;
    std::int32_t RowIndex = 0;  // the image row being read, top row first
    std::size_t RowStart = 0;   // plane index of the current row's first pixel

private:
    void DecodeSixBlocks();
    void CountSixBlocks();
    // A record by the six-block reading's rules (see DecodeChannel) into `width` values at `row`.
    void DecodeCountedRecord(std::uint8_t* row, std::int32_t width);
    void DecodeLayout(const RlaLayout& layout);
    void DecodePlannedRow(const ChannelPlan& plan, const RowView& row, std::int32_t dataWidth);
    void ReadRowTable(std::int32_t rows, std::size_t minimumRowBytes);
    std::uint32_t ReadRowOffset();
    void ShowRowProgress(std::int32_t rows);
    void TakeCensus();
    void TallyRow(const RowView& row);
    void Need(std::size_t bytes) const;
    [[noreturn]] void RaiseRowPastEnd() const;
    [[noreturn]] void RaisePacketsPastRecord() const;

    const InputBytes& file_;
    const DecodeOptions& options_;
    ConversionLink& link_;
    ConversionState& image_;
    GrowingArray<std::uint32_t> rowOffsets_;
    GrowingArray<std::uint8_t> spareRows_;
    // A census-only decode's rows: IDs, depth and materials of the held columns.
    GrowingArray<std::uint16_t> censusIds_;
    GrowingArray<float> censusDepth_;
    GrowingArray<std::uint8_t> censusMaterials_;
    // The records of a row of a header-driven file, for messages, and the one being read.
    std::vector<std::string> recordNames_;
    std::size_t currentRecord_ = 0;
};

}  // namespace tessary
