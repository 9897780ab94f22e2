/*
 * Writes a layered PSD or PSB front to back, each layer spanning the whole canvas. Rows are packed
 * as literals only, so a row's encoded length depends on its width alone: all lengths and the file
 * size are known before a pixel is built, and one table of row counts serves each channel that has
 * pixels. WritePsd starts with StandardSize, which prepares Records and patches Blocks for the
 * steps after it. PrepareRowBuffers must run before rows are packed, as it sets rowWidth_ and
 * fills EmptyRows. Layers and merged image share LayerRow as scratch space.
 */
#include "psd_writer.h"

#include "big_endian.h"
#include "output_file.h"
#include "progress.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace tessary {

namespace {

constexpr int kChannels = 4;
// Must agree with the 64 and 65 written out in EncodedRowLength: the lengths in the file come from
// there, the packets from here. PackBits allows at most 128.
constexpr std::int32_t kPacketLength = 64;
// Both the capacity of EmptyRows in rows and the longest stretch that WriteLayerChannel writes
// from it in one go.
constexpr std::int32_t kEmptyRowsAtOnce = 128;

void WriteCompressionWord(OutputFile& file) {
    file.WriteByte(0x00);
    file.WriteByte(0x01);  // PackBits
}

void WriteRawCompressionWord(OutputFile& file) {
    file.WriteByte(0x00);
    file.WriteByte(0x00);
}

}  // namespace

// The text says "less than" because CheckFileSize already refuses a size equal to the limit.
std::string CompactFormReason(std::uint64_t standardSize) {
    return "too large for layers that cover the whole canvas (they would need " + std::to_string(standardSize) +
           " bytes, a PSD file less than " + std::to_string(kPsdFileLimit) + "); writing the compact form instead";
}

// Counts the layer count field, the records and the channel data, without padding. Records must be
// prepared first. A record without a layer has four 2-byte channels. For one 118-byte record on a
// 100 x 10 canvas at 8 bits in a PSD, u is 2 + 20 + 1020 = 1042 and the result 2 + 118 + 4 * 1042
// = 4288.
std::uint64_t PsdWriter::LayerInfoContent() const {
    const ConversionState& s = converter_.State;
    const std::uint64_t u = ChannelDataLength(s.Width() * SampleBytes, s.Height(), Format);
    const auto layers = static_cast<std::uint64_t>(s.LayerCount());
    const auto records = static_cast<std::uint64_t>(Records.Count());
    const std::uint64_t recordBytes = Records.RecordBytes() + (Format == DocumentFormat::Psb ? kPsbRecordGrowth * records : 0);
    return 2 + recordBytes + kChannels * (u * layers + kEmptyChannelLength * (records - layers));
}

// Computes the exact file size without writing, but changes state on the way: Records and Blocks
// are left set up for this image, and WritePsd builds the file from them.
std::uint64_t PsdWriter::StandardSize() {
    const ConversionState& s = converter_.State;
    const MaterialGrouping grouping = s.Extras.HasMaterials ? GroupByMaterial(s) : MaterialGrouping{};
    // Comes before LayerInfoContent and PatchBlocks, which both take the record count from
    // Records.
    Records.Prepare(s, s.Extras.HasMaterials ? &grouping : nullptr);
    const bool depth = converter_.HasDepthChannel();
    const std::uint64_t layerInfoLength = PaddedLayerInfoLength(LayerInfoContent());
    Blocks.PatchBlocks({s.Width(), s.Height(), Records.Count(), SampleBytes, depth, s.LinearColour, Records.TargetRecord(), Format},
                       layerInfoLength);
    const FormatFields fields = FieldsOf(Format);
    // The U suffixes make the value unsigned; braces reject a signed one that is not a constant.
    const std::uint64_t mergedRows = std::uint64_t{depth ? kChannels + 1U : kChannels + 0U} * s.Height();
    // One compression word for the whole merged image, then a count and an encoded row for each
    // row of each channel: 100 x 10 at 8 bits without depth in a PSD gives 2 + 40 * (2 + 102) =
    // 4162.
    const std::uint64_t merged = 2 + mergedRows * (fields.RowCountBytes + EncodedRowLength(s.Width() * SampleBytes));
    // The opening ends with the section's and the layer info's length fields and the layer count,
    // which LayerSectionLength counts from the second on.
    return Blocks.OpeningSize() - (fields.LengthBytes + 2) + LayerSectionLength(layerInfoLength, Format) + merged;
}

// `width` is in bytes, so twice the pixel width for 16-bit samples.
void PsdWriter::PrepareRowBuffers(std::int32_t width) {
    const std::uint32_t length = EncodedRowLength(width);
    RowBuffer.EnsureCapacity(length);
    EmptyRows.EnsureCapacity(kEmptyRowsAtOnce * std::size_t{length});
    LayerRow.EnsureCapacity(static_cast<std::size_t>(width));
    // Set before the empty row is packed, because PackRowInto takes the row's length from here.
    rowWidth_ = width;
    // An empty row: zeros under their packet headers.
    std::memset(LayerRow.Data(), 0, static_cast<std::size_t>(width));
    PackRow(LayerRow.Data());
    for (std::size_t row = 0; row < kEmptyRowsAtOnce; ++row) std::memcpy(&EmptyRows[row * length], RowBuffer.Data(), length);
}

// Needs EncodedRowLength(rowWidth_) bytes at `out` and returns that same number. For 100 bytes:
// header 63 and 64 values, then header 35 and 36 values, 65 + 37 = 102 in all.
std::uint32_t PsdWriter::PackRowInto(std::uint8_t* out, const std::uint8_t* values) const {
    std::uint8_t* packet = out;
    // Whole packets first, each a copy of a known size that the compiler makes a few vector moves.
    std::int32_t x = 0;
    for (; x + kPacketLength <= rowWidth_; x += kPacketLength) {
        packet[0] = kPacketLength - 1;  // `count` literal bytes follow
        std::memcpy(packet + 1, values + x, kPacketLength);
        packet += 1 + kPacketLength;
    }
    if (x < rowWidth_) {
        packet[0] = static_cast<std::uint8_t>(rowWidth_ - x - 1);
        std::memcpy(packet + 1, values + x, static_cast<std::size_t>(rowWidth_ - x));
        packet += 1 + (rowWidth_ - x);
    }
    return static_cast<std::uint32_t>(packet - out);
}

void PsdWriter::WritePackedRow(OutputFile& file, const std::uint8_t* values) {
    // Packs straight into the file's reserved space, with no copy through RowBuffer.
    std::uint8_t* out = file.Reserve(EncodedRowLength(rowWidth_));
    file.Commit(PackRowInto(out, values));
}

// Most rows of most layers hold none of the layer's pixels. They all encode to the same bytes,
// which go to the file straight from EmptyRows, many rows at a time. The others are built only
// across the layer's box; LayerRow stays 0 on either side of it.
void PsdWriter::WriteLayerChannel(OutputFile& file, const LayerSelection& layer, int channel) {
    const ConversionState& s = converter_.State;
    const std::uint32_t length = EncodedRowLength(s.Width() * SampleBytes);
    const ObjectBox box = converter_.LayerBox(layer);
    // Clears what the previous channel, perhaps of a layer with another box, left behind;
    // otherwise its pixels would show outside this box.
    std::memset(LayerRow.Data(), 0, static_cast<std::size_t>(s.Width()) * SampleBytes);
    std::uint8_t* inBox = LayerRow.Data() + static_cast<std::size_t>(box.Left) * SampleBytes;
    for (std::int32_t k = 0; k <= s.LastRow; ++k) {
        if (converter_.LayerRowIsEmpty(layer, k)) {
            // Extends the stretch up to the capacity of EmptyRows, so 300 empty rows go out as
            // 128, 128 and 44. The row bound is tested before the row is looked up.
            std::int32_t rows = 1;
            while (k + rows <= s.LastRow && rows < kEmptyRowsAtOnce && converter_.LayerRowIsEmpty(layer, k + rows)) ++rows;
            file.WriteBlock(EmptyRows.Data(), std::size_t{length} * rows);
            // The loop's own ++k adds the last one.
            k += rows - 1;
        } else {
            converter_.BuildLayerRowOf(SampleBytes, layer, k, channel, inBox, box.Left, box.Right);
            WritePackedRow(file, LayerRow.Data());
        }
    }
}

// Channels 0 to 3 are the picture and its transparency, 4 the depth channel.
void PsdWriter::WriteMergedRows(OutputFile& file, int channel) {
    const ConversionState& s = converter_.State;
    for (std::int32_t k = 0; k <= s.LastRow; ++k) {
        // Fills the row across the full width, so no clearing is needed between rows here.
        converter_.MergedImageRow(SampleBytes, k, channel, LayerRow.Data());
        WritePackedRow(file, LayerRow.Data());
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
    // Must precede the uses of Records and Blocks below. Both limits are checked before the output
    // file is opened.
    const std::uint64_t size = StandardSize();
    const std::int32_t records = Records.Count();
    CheckLayerCount(records);
    const std::uint64_t u = ChannelDataLength(rowBytes, height, Format);
    if (Format == DocumentFormat::Psd) {
        // Every layer costs the same: its record, its group ID and its four channels.
        const std::uint64_t perLayer = 4 * u + psd::kLayerRecordSize + 2;
        // What the file takes besides the layers. The division then gives the largest n for which
        // rest + n * perLayer stays below the limit; the test for a `rest` already past it keeps
        // the unsigned subtraction from wrapping.
        const std::uint64_t rest = size - perLayer * static_cast<std::uint64_t>(layers);
        CheckFileSize(width, height, layers, size, rest < kPsdFileLimit ? (kPsdFileLimit - 1 - rest) / perLayer : 0);
    }
    const std::uint64_t layerInfoContent = LayerInfoContent();
    const std::uint32_t rowLength = EncodedRowLength(rowBytes);
    const std::size_t countBytes = FieldsOf(Format).RowCountBytes;
    const std::size_t rowCountBytes = countBytes * static_cast<std::size_t>(height);
    RowCountTable.EnsureCapacity(rowCountBytes);
    PrepareRowBuffers(rowBytes);
    const bool depth = converter_.HasDepthChannel();

    OutputFile file(path);
    const std::vector<std::uint8_t> opening = Blocks.OpeningBytes();
    file.WriteBlock(opening.data(), opening.size());
    for (std::int32_t j = 0; j < records; ++j) {
        std::vector<std::uint8_t> record = RecordInFormat(Records.Record(Blocks, j), Records.RecordSize(j), Format);
        // Follows RecordInFormat because the field offsets depend on the format. It also puts in
        // the full 64-bit u, which PatchBlocks caps at 32 bits in the fixed records. Group records
        // keep their empty channel lengths.
        if (Records.LayerOf(j) >= 0) PatchLayerRecord(record.data(), LayerBounds{0, 0, height, width}, {u, u, u, u}, Format);
        file.WriteBlock(record.data(), record.size());
    }
    for (std::int32_t k = 0; k < height; ++k) PutRowCount(&RowCountTable[countBytes * static_cast<std::size_t>(k)], rowLength, Format);

    const double progressStep = LayerProgressStep(s.LastIdIndex);
    // Channel data must come in the order of the records above, since readers match the two by
    // position alone.
    for (std::int32_t j = 0; j < records; ++j) {
        const std::int32_t index = Records.LayerOf(j);
        if (index < 0) {
            for (int channel = 0; channel < kChannels; ++channel) WriteRawCompressionWord(file);  // a group's record: no pixels
            continue;
        }
        link.ShowSaveProgress(RoundProgress(progressStep * index));
        const LayerSelection layer = converter_.BuildLayer(s.ObjectIdList[static_cast<std::size_t>(index)]);
        for (int channel = 0; channel < kChannels; ++channel) {
            link.ShowStepProgress(33 * channel);
            WriteCompressionWord(file);
            file.WriteBlock(RowCountTable.Data(), rowCountBytes);
            WriteLayerChannel(file, layer, channel);
        }
    }
    // Takes the unpadded length, from which the fill is worked out: after 1002 bytes come 2 zeros
    // and the 4-byte mask length.
    const std::span<const std::uint8_t> closing = LayerSectionClosing(layerInfoContent);
    file.WriteBlock(closing.data(), closing.size());

    const int mergedChannels = depth ? kChannels + 1 : kChannels;
    WriteCompressionWord(file);
    // Unlike a layer, where each channel has its own compression word and counts, the merged image
    // lists the counts of all channels before the first row.
    for (int channel = 0; channel < mergedChannels; ++channel) file.WriteBlock(RowCountTable.Data(), rowCountBytes);
    link.ShowSaveProgress(100);
    for (int channel = 0; channel < mergedChannels; ++channel) {
        // A fifth channel would give 132, hence the cap.
        link.ShowStepProgress(std::min(33 * channel, 100));
        WriteMergedRows(file, channel);
    }

    file.Close();
    link.ShowStepProgress(0);
    link.ShowSaveProgress(0);
}

}  // namespace tessary
