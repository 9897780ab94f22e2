#pragma once

#include "channel_plan.h"
#include "conversion_link.h"
#include "conversion_state.h"
#include "converter.h"
#include "edge_split.h"
#include "growing_array.h"
#include "image_limits.h"
#include "input_bytes.h"
#include "layer_order.h"
#include "rla_header.h"
#include "rla_options.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

[[noreturn]] inline void RaiseDamaged(const std::string& what) { throw EInvalidImage("Damaged RLA file: " + what); }

// What an RLA or RPF file was, for listings and messages: the layout its header declared
// (nothing for six one-byte blocks), and whether its edge pixels were split.
struct RlaSource {
    std::optional<RlaLayout> Layout;
    bool EdgesSplit = false;
    std::string IdChoice;  // where the reader chose the ID channel: which, and why
};

// Decodes the converter's FileBuffer, which holds a whole file that passed the format test, into
// its State as `options` ask, and says what the file was in `source` when given. A header that declares a layout
// drives the decoding; otherwise every row holds six one-byte blocks. Where the user names no ID
// channel, ChooseIdChannel does. A file that cannot be read
// within its bytes raises EInvalidImage.
void DecodeImage(Converter& converter, const RlaOptions& options = {}, RlaSource* source = nullptr);

// Reads one RLA or RPF file into a ConversionState. The cursor through the file is the
// reader's own and lasts one decode.
class RlaReader {
public:
    RlaReader(const InputBytes& file, const RlaOptions& options, ConversionLink& link, ConversionState& image, RlaSource& source)
        : file_(file), options_(options), link_(link), image_(image), source_(source) {}

    // Replaces the image, its size and its census; reports the rows on the link's step progress.
    void DecodeImage();

    // One channel block at ReadPos into plane `slot` of the row at RowStart (the picture's four,
    // then the extra and object ID blocks, which the reader keeps for the row). Its byte count is a
    // budget charged per value byte: when it runs out before the row is complete, a fresh count
    // follows; the block ends with the packet that completes the row.
    void DecodeChannel(int slot);
    std::size_t ReadPosition() const { return ReadPos; }

private:
    // The steps of the six-block reading. ReadLong keeps the word's low 24 bits.
    std::int32_t ReadLong();
    std::int32_t ReadShort();
    void ReadRowOffsets();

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

    void ReadNodeNames(const RlaLayout& layout, std::size_t tableEnd, std::size_t firstRow);
    void PrepareEdges(bool edges, std::size_t pixels, bool allHeld);

    // The cursor through the file, and where the row being read goes.
    std::size_t ReadPos = 0;
    std::int32_t RowIndex = 0;  // the image row being read, top row first
    std::size_t RowStart = 0;   // plane index of the current row's first pixel

    const InputBytes& file_;
    const RlaOptions& options_;
    ConversionLink& link_;
    ConversionState& image_;
    RlaSource& source_;
    EdgeChannels edges_;                  // with split edges: the file's coverage and behind colour
    std::vector<std::string> nodeNames_;  // by node render ID, from a 3ds Max name table
    GrowingArray<std::uint32_t> rowOffsets_;
    GrowingArray<std::uint8_t> spareRows_;
    GrowingArray<std::uint8_t> blockRows_;  // the extra and object ID blocks of the row being read
    std::uint8_t* BlockRow(int block);
    // The IDs of the canvas row being read, before they become runs; 0 where the file holds none.
    std::vector<std::uint16_t> idRow_;
    // A census-only decode's rows: IDs, depth and materials of the held columns.
    GrowingArray<std::uint16_t> censusIds_;
    GrowingArray<float> censusDepth_;
    GrowingArray<std::uint8_t> censusMaterials_;
    GrowingArray<std::uint8_t> censusMatte_;
    DepthTally depthTally_;  // a census's depths of the layers
    // The records of a row of a header-driven file, for messages, and the one being read.
    std::vector<std::string> recordNames_;
    std::size_t currentRecord_ = 0;
};

}  // namespace tessary
