#pragma once

#include "converter.h"
#include "psd_blocks.h"

#include <cstdint>
#include <string>

namespace tessary {

class OutputFile;

// Writes the image held by a converter as a layered PSD: one layer per object ID, in
// ascending order, then the merged image. All image data are literal PackBits packets, so
// every length is known before the first byte is written and the file is written in one pass.
class PsdWriter {
public:
    explicit PsdWriter(Converter& converter) : converter_(converter) {}

    // Raises EInOutError when a file operation fails (an existing file at `path` is then left as
    // it was) and EInvalidImage when the image is too large for the PSD format's length fields.
    void WritePsd(const std::string& path);
    // Encodes row k of channel c (byte c of each LayerPixel) into RowBuffer; gives its length.
    std::uint32_t PackRow(std::int32_t k, int c);

    PsdBlocks Blocks;
    GrowingArray<std::uint8_t> RowCountTable;  // every row's byte count, 2 bytes each
    GrowingArray<std::uint8_t> RowBuffer;      // one encoded row

private:
    void WriteChannelRows(OutputFile& file, int channel);

    Converter& converter_;
};

}  // namespace tessary
