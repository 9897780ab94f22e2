#pragma once

#include "converter.h"
#include "object_boxes.h"
#include "object_layer_records.h"
#include "psd_blocks.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

class OutputFile;

// Writes the same layers as PsdWriter, at 8 or 16 bits, in a smaller file: each layer cropped to the box around
// its pixels and built only there, PackBits runs where they pay, and the unseen colour under
// other objects' pixels chosen to make runs. Its merged image is the picture itself: the colours
// matted with white under the matte, and the matte as the document's transparency, as the format
// has it. Lengths are known only after encoding, so they are written once their data are, into
// places kept free.
class CompactPsdWriter {
public:
    explicit CompactPsdWriter(Converter& converter) : converter_(converter) {}

    // Raises the same errors as PsdWriter::WritePsd.
    void WritePsd(const std::string& path);
    // The most bytes WritePsd could write of the converter's image in `format`: every layer row
    // packed at its worst. Computed from the layers' boxes, without encoding a row.
    std::uint64_t SizeBound(DocumentFormat format);

    // 1 for 8 bits per channel; 2 for 16, from a state decoded with KeepLowBytes.
    int SampleBytes = 1;
    DocumentFormat Format = DocumentFormat::Psd;

private:
    // The box of the layer's object, or the canvas for the forced background.
    LayerBounds BoundsOfLayer(const LayerSelection& layer) const;
    // Writes one channel of the layer within `bounds`; gives its length in the file.
    std::uint64_t WriteLayerChannel(OutputFile& file, const LayerSelection& layer, const LayerBounds& bounds, int channel);
    void WriteMergedImage(OutputFile& file);
    std::uint32_t WritePackedRow(OutputFile& file, const std::uint8_t* values, std::size_t count);
    // How many records, from the bottom, a file of `size` bytes keeps below kPsdFileLimit.
    std::size_t LayersThatFit(std::uint64_t size) const;

    Converter& converter_;
    PsdBlocks blocks_;
    ObjectLayerRecords records_;
    std::vector<std::size_t> recordAt_;    // where each layer's record lies in prefix_
    std::vector<std::uint64_t> recordCost_;  // each record's bytes in the file, its channels' included
    std::vector<std::uint8_t> prefix_;     // header, resources and layer records, completed last
    std::vector<std::uint8_t> rowCounts_;  // byte counts of the rows being written
    std::vector<std::uint8_t> row_;        // one channel row before encoding
    std::vector<std::uint8_t> alpha_;      // the same row's transparency, which tells the layer's pixels
    std::vector<std::uint8_t> packed_;     // one encoded row
};

}  // namespace tessary
