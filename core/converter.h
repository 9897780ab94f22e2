#pragma once

#include "conversion_state.h"
#include "window_link.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

// One conversion: its state, the RLA reader and the layer builder. The operations talk to each
// other only through State and report to the window only through Link.
class Converter {
public:
    explicit Converter(WindowLink& link) : Link(link) {}

    // RLA reader. Expects FileBuffer to hold a whole file that passed the format test. A header
    // that declares a layout drives the decoding; otherwise every row holds six one-byte blocks.
    // A file that would take the reader outside FileBuffer raises EInvalidImage.
    void DecodeImage();
    std::int32_t ReadLong();
    std::int32_t ReadShort();
    void ReadRowOffsets();
    void DecodeChannel(int slot);
    // One run-length record of `planeCount` byte planes of `width` values each, at ReadPos.
    void DecodeRecord(std::uint8_t* const* planes, int planeCount, std::int32_t width);

    // Layer builder. BuildLayer prepares the layer of CurrentId, reading the option once; its
    // rows then come one channel at a time: 0 transparency, 1 red, 2 green, 3 blue.
    void BuildLayer();
    // A row that holds no pixel of the layer: every channel is 0 across it.
    bool LayerRowIsEmpty(std::int32_t row) const;
    void BuildLayerRow(std::int32_t row, int channel, std::uint8_t* out) const {
        BuildLayerRow(row, channel, out, 0, State.Width());
    }
    // Only columns `left` to `right` - 1 of the row, into out[0] onwards: a cropped layer costs
    // its box, not the canvas.
    void BuildLayerRow(std::int32_t row, int channel, std::uint8_t* out, std::int32_t left,
                       std::int32_t right) const;
    // All four channels of the merged image carry the matte.
    const std::uint8_t* MergedRow(std::int32_t row) const { return State.PlaneRow(kMatteSlot, row); }
    // The same in 16 bits, two big-endian bytes a pixel, from the kept low bytes (KeepLowBytes).
    void BuildLayerRow16(std::int32_t row, int channel, std::uint8_t* out) const;
    void MergedRow16(std::int32_t row, std::uint8_t* out) const;

    ConversionState State;
    WindowLink& Link;
    GrowingArray<std::uint8_t> Scratch;  // byte planes of a row that are not kept as they come

private:
    void DecodeSixBlocks();
    void UnpremultiplyColour();
    void DecodeLayout(const RlaLayout& layout);
    void DecodeLayoutRow(const RlaLayout& layout, std::int32_t canvasRow, bool sixBlocks);
    void ReadNodeNames(const RlaLayout& layout, std::size_t tableEnd);
    void ReadRowTable(std::int32_t rows, std::size_t minimumRowBytes);

    // The records of a row of a header-driven file, for messages (none for six one-byte
    // records, whose files keep their old messages), and the one being read.
    std::vector<std::string> recordNames_;
    std::size_t currentRecord_ = 0;
    std::uint32_t ReadRowOffset();
    void Need(std::size_t bytes) const;
    [[noreturn]] void RaiseRowPastEnd() const;
    void TakeCensus();
};

}  // namespace tessary
