#include "psd_writer.h"

#include "big_endian.h"
#include "output_file.h"
#include "progress.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessary {

namespace {

constexpr int kChannels = 4;
constexpr std::int32_t kPacketLength = 64;
constexpr std::int32_t kEmptyRowsAtOnce = 128;

void WriteCompressionWord(OutputFile& file) {
    file.WriteByte(0x00);
    file.WriteByte(0x01);  // PackBits
}

}  // namespace

bool FitsFullCanvasLayers(const ConversionState& s, int sampleBytes) {
    return LayerMaskSectionLength(s.Width() * sampleBytes, s.Height(), s.LayerCount()) <= std::numeric_limits<std::uint32_t>::max();
}

void PsdWriter::PrepareRowBuffers(std::int32_t width) {
    const std::uint32_t length = EncodedRowLength(width);
    RowBuffer.EnsureCapacity(length);
    EmptyRows.EnsureCapacity(kEmptyRowsAtOnce * std::size_t{length});
    LayerRow.EnsureCapacity(static_cast<std::size_t>(width));
    std::memset(RowBuffer.Data(), 0, length);
    for (std::int32_t x = 0; x < width; x += kPacketLength) {
        const std::int32_t count = std::min(width - x, kPacketLength);
        const std::size_t header = static_cast<std::size_t>(x / kPacketLength) * (kPacketLength + 1);
        RowBuffer[header] = static_cast<std::uint8_t>(count - 1);  // `count` literal bytes follow
    }
    for (std::size_t row = 0; row < kEmptyRowsAtOnce; ++row) std::memcpy(&EmptyRows[row * length], RowBuffer.Data(), length);
    rowWidth_ = width;
}

std::uint32_t PsdWriter::PackRow(const std::uint8_t* values) {
    std::uint8_t* packet = RowBuffer.Data();
    for (std::int32_t x = 0; x < rowWidth_; x += kPacketLength) {
        const std::int32_t count = std::min(rowWidth_ - x, kPacketLength);
        std::memcpy(packet + 1, values + x, static_cast<std::size_t>(count));
        packet += 1 + count;
    }
    return static_cast<std::uint32_t>(packet - RowBuffer.Data());
}

// Most rows of most layers hold none of the layer's pixels. They all encode to the same bytes,
// which go to the file straight from EmptyRows, many rows at a time.
void PsdWriter::WriteLayerChannel(OutputFile& file, const LayerSelection& layer, int channel) {
    const ConversionState& s = converter_.State;
    const std::uint32_t length = EncodedRowLength(s.Width() * SampleBytes);
    for (std::int32_t k = 0; k <= s.LastRow; ++k) {
        if (converter_.LayerRowIsEmpty(layer, k)) {
            std::int32_t rows = 1;
            while (k + rows <= s.LastRow && rows < kEmptyRowsAtOnce && converter_.LayerRowIsEmpty(layer, k + rows)) ++rows;
            file.WriteBlock(EmptyRows.Data(), std::size_t{length} * rows);
            k += rows - 1;
        } else {
            if (SampleBytes == 2)
                converter_.BuildLayerRow16(layer, k, channel, LayerRow.Data());
            else
                converter_.BuildLayerRow(layer, k, channel, LayerRow.Data());
            file.WriteBlock(RowBuffer.Data(), PackRow(LayerRow.Data()));
        }
    }
}

void PsdWriter::WriteMergedRows(OutputFile& file, int channel) {
    const ConversionState& s = converter_.State;
    for (std::int32_t k = 0; k <= s.LastRow; ++k) {
        if (SampleBytes == 2)
            converter_.MergedRow16(k, channel, LayerRow.Data());
        else
            converter_.MergedRow(k, channel, LayerRow.Data());
        file.WriteBlock(RowBuffer.Data(), PackRow(LayerRow.Data()));
    }
}

void PsdWriter::WritePsd(const std::string& path) {
    const ConversionState& s = converter_.State;
    ConversionLink& link = converter_.Link;
    const std::int32_t width = s.Width();
    const std::int32_t height = s.Height();
    const std::int32_t layers = s.LayerCount();
    // Rows are encoded as bytes: a 16-bit row is a row of twice as many bytes.
    const std::int32_t rowBytes = width * SampleBytes;
    CheckLayerCount(layers);
    Records.Prepare(s);
    CheckLayerSectionLength(width, height, layers, LayerMaskSectionLength(rowBytes, height, layers) + Records.ExtraBytes());
    const std::uint32_t rowLength = EncodedRowLength(rowBytes);
    const std::size_t rowCountBytes = 2 * static_cast<std::size_t>(height);
    RowCountTable.EnsureCapacity(rowCountBytes);
    PrepareRowBuffers(rowBytes);

    OutputFile file(path);
    Blocks.PatchBlocks(width, height, layers, Records.ExtraBytes(), SampleBytes);
    file.WriteBlock(Blocks.PsdHeaderBlock.data(), Blocks.PsdHeaderBlock.size());
    for (std::int32_t i = 0; i < 2 * layers; ++i) file.WriteByte(0);  // one layer group ID of 0 per layer
    file.WriteBlock(Blocks.PsdFirstLayerBlock.data(), psd::kFirstLayerRecord);
    const std::uint32_t u = static_cast<std::uint32_t>(ChannelDataLength(rowBytes, height));
    for (std::int32_t j = 0; j < layers; ++j) {
        std::uint8_t* record = Records.Record(Blocks, j);
        PatchLayerRecord(record, LayerBounds{0, 0, height, width}, {u, u, u, u});
        file.WriteBlock(record, Records.RecordSize(j));
    }
    for (std::int32_t k = 0; k < height; ++k) PutU16(&RowCountTable[2 * static_cast<std::size_t>(k)], rowLength);

    const double progressStep = LayerProgressStep(s.LastIdIndex);
    for (std::int32_t index = 0; index < layers; ++index) {
        link.ShowSaveProgress(RoundProgress(progressStep * index));
        const LayerSelection layer = converter_.BuildLayer(s.ObjectIdList[static_cast<std::size_t>(index)]);
        for (int channel = 0; channel < kChannels; ++channel) {
            link.ShowStepProgress(33 * channel);
            WriteCompressionWord(file);
            file.WriteBlock(RowCountTable.Data(), rowCountBytes);
            WriteLayerChannel(file, layer, channel);
        }
    }

    WriteCompressionWord(file);
    for (int channel = 0; channel < kChannels; ++channel) file.WriteBlock(RowCountTable.Data(), rowCountBytes);
    link.ShowSaveProgress(100);
    for (int channel = 0; channel < kChannels; ++channel) {
        link.ShowStepProgress(33 * channel);
        WriteMergedRows(file, channel);
    }

    file.Close();
    link.ShowStepProgress(0);
    link.ShowSaveProgress(0);
}

}  // namespace tessary
