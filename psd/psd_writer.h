#pragma once

#include "converter.h"
#include "object_layer_records.h"
#include "psd_blocks.h"

#include <cstdint>
#include <string>

namespace tessary {

class OutputFile;

// Why a file is written in the compact form where the standard one would take `standardSize` bytes.
std::string CompactFormReason(std::uint64_t standardSize);

// Writes the image held by a converter as a layered PSD: one layer per object ID, in
// ascending order, then the merged image. All image data are literal PackBits packets, so
// every length is known before the first byte is written and the file is written in one pass.
class PsdWriter {
public:
    explicit PsdWriter(Converter& converter) : converter_(converter) {}

    // Raises EInOutError when a file operation fails (an existing file at `path` is then left as
    // it was) and EInvalidImage when a PSD would reach its 2 GB.
    void WritePsd(const std::string& path);
    // The size of the file WritePsd would write of the converter's image; it prepares Records and
    // Blocks for it. Where it reaches kPsdFileLimit, only the compact form can hold the image.
    std::uint64_t StandardSize();
    // Encodes one row of W channel values into RowBuffer as literal packets of at most 64
    // bytes; gives its length. Expects RowBuffer prepared for the image's width.
    std::uint32_t PackRow(const std::uint8_t* values) { return PackRowInto(RowBuffer.Data(), values); }
    // The same into `out`, packet headers included.
    std::uint32_t PackRowInto(std::uint8_t* out, const std::uint8_t* values) const;
    // Sets the packet headers of RowBuffer, which are the same for every row of an image, and
    // encodes empty rows once.
    void PrepareRowBuffers(std::int32_t width);

    // 1 for 8 bits per channel; 2 for 16, from a state decoded with KeepLowBytes.
    int SampleBytes = 1;
    DocumentFormat Format = DocumentFormat::Psd;
    PsdBlocks Blocks;
    ObjectLayerRecords Records;
    GrowingArray<std::uint8_t> RowCountTable;  // every row's byte count, in the format's width
    GrowingArray<std::uint8_t> RowBuffer;      // one encoded row
    GrowingArray<std::uint8_t> EmptyRows;      // encoded empty layer rows, one after another
    GrowingArray<std::uint8_t> LayerRow;       // one row of one layer channel, before encoding

private:
    // The layer info after its length field, before the zeros that fill it: the layer count, the
    // records, and the channels of the layers and of the groups' records.
    std::uint64_t LayerInfoContent() const;
    void WriteLayerChannel(OutputFile& file, const LayerSelection& layer, int channel);
    void WriteMergedRows(OutputFile& file, int channel);
    // Encodes a row of values straight into the file's buffer.
    void WritePackedRow(OutputFile& file, const std::uint8_t* values);

    Converter& converter_;
    std::int32_t rowWidth_ = 0;
};

}  // namespace tessary
