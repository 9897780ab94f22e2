#include "compact_psd_writer.h"

#include "big_endian.h"
#include "output_file.h"
#include "packbits.h"
#include "progress.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace tessary {

namespace {
constexpr int kChannels = 4;
constexpr std::uint8_t kCompressionWord[2] = {0x00, 0x01};  // PackBits
constexpr std::uint8_t kRawCompressionWord[2] = {0x00, 0x00};  // a group's record: no pixels

// Colour under another object's pixels is fully transparent and never seen; in a compact file it
// continues the colour before it, so that a row packs into long runs. The layer's own pixels,
// even those with a matte of 0, and the edge pixels it shares (where `alpha`, when given, is not
// 0) keep their colour. Values are `sampleBytes` bytes, big-endian: a 16-bit value continues as
// its high byte twice, since PackBits finds runs of bytes.
void ContinueColourUnderOthers(std::uint8_t* row, const std::uint8_t* alpha, const IdRuns& ids, std::int32_t y,
                               std::int32_t left, std::int32_t right, std::uint16_t id, std::size_t sampleBytes,
                               std::size_t* hint) {
    const auto value = [&](std::int32_t x) { return row + static_cast<std::size_t>(x - left) * sampleBytes; };
    const auto shared = [&](std::int32_t x) {
        const std::uint8_t* a = alpha + static_cast<std::size_t>(x - left) * sampleBytes;
        return std::any_of(a, a + sampleBytes, [](std::uint8_t byte) { return byte != 0; });
    };
    // Before the layer's first pixel, its colour.
    std::int32_t first = right;
    ids.ForEachRun(y, left, right, [&](std::int32_t start, std::int32_t end, std::uint16_t runId) {
        if (first < right) return;
        if (runId == id) first = start;
        for (std::int32_t x = start; alpha && x < end && first == right; ++x)
            if (shared(x)) first = x;
    }, hint);
    if (first == right) return;
    std::uint8_t previous = *value(first);
    ids.ForEachRun(y, left, right, [&](std::int32_t start, std::int32_t end, std::uint16_t runId) {
        if (runId == id) {
            previous = *value(end - 1);
        } else if (!alpha) {
            std::memset(value(start), previous, static_cast<std::size_t>(end - start) * sampleBytes);
        } else {
            for (std::int32_t x = start; x < end; ++x) {
                if (shared(x))
                    previous = *value(x);
                else
                    std::fill_n(value(x), sampleBytes, previous);
            }
        }
    }, hint);
}

}  // namespace

LayerBounds CompactPsdWriter::BoundsOfLayer(const LayerSelection& layer) const {
    const ObjectBox box = converter_.LayerBox(layer);
    return {box.Top, box.Left, box.Bottom, box.Right};
}

std::uint32_t CompactPsdWriter::WritePackedRow(OutputFile& file, const std::uint8_t* values, std::size_t count) {
    const std::size_t length = PackBits(values, count, packed_.data());
    file.WriteBlock(packed_.data(), length);
    return static_cast<std::uint32_t>(length);
}

std::uint64_t CompactPsdWriter::WriteLayerChannel(OutputFile& file, const LayerSelection& layer, const LayerBounds& bounds,
                                                  int channel) {
    const std::size_t rows = static_cast<std::size_t>(bounds.Bottom - bounds.Top);
    const std::size_t columns = static_cast<std::size_t>(bounds.Right - bounds.Left);
    const auto sampleBytes = static_cast<std::size_t>(SampleBytes);
    const std::size_t countBytes = FieldsOf(Format).RowCountBytes;
    file.WriteBlock(kCompressionWord, sizeof kCompressionWord);
    const std::uint64_t countsAt = file.Position();
    file.WriteBlock(rowCounts_.data(), countBytes * rows);  // filled in below
    std::uint64_t length = sizeof kCompressionWord + countBytes * rows;
    for (std::size_t k = 0; k < rows; ++k) {
        const std::int32_t row = bounds.Top + static_cast<std::int32_t>(k);
        converter_.BuildLayerRowOf(SampleBytes, layer, row, channel, row_.data(), bounds.Left, bounds.Right);
        if (channel != 0 && !layer.Forced) {
            // Only shares put pixels of other IDs into a layer; their transparency tells them.
            const bool shared = !converter_.State.Shares.Empty();
            if (shared) converter_.BuildLayerRowOf(SampleBytes, layer, row, 0, alpha_.data(), bounds.Left, bounds.Right);
            ContinueColourUnderOthers(row_.data(), shared ? alpha_.data() : nullptr, converter_.State.Ids, row, bounds.Left,
                                      bounds.Right, layer.Id, sampleBytes, &layer.Found.Run);
        }
        const std::uint32_t packed = WritePackedRow(file, row_.data(), columns * sampleBytes);
        PutRowCount(&rowCounts_[countBytes * k], packed, Format);
        length += packed;
    }
    file.WriteAt(countsAt, rowCounts_.data(), countBytes * rows);
    return length;
}

// The picture and its transparency, then the depth channel when there is one.
void CompactPsdWriter::WriteMergedImage(OutputFile& file) {
    const ConversionState& s = converter_.State;
    const std::size_t height = static_cast<std::size_t>(s.Height());
    const std::size_t rowBytes = static_cast<std::size_t>(s.Width()) * static_cast<std::size_t>(SampleBytes);
    const int channels = converter_.HasDepthChannel() ? kChannels + 1 : kChannels;
    file.WriteBlock(kCompressionWord, sizeof kCompressionWord);
    const std::uint64_t countsAt = file.Position();
    std::vector<std::uint8_t>& counts = rowCounts_;
    const std::size_t countBytes = FieldsOf(Format).RowCountBytes;
    counts.assign(countBytes * static_cast<std::size_t>(channels) * height, 0);
    file.WriteBlock(counts.data(), counts.size());  // filled in below
    converter_.Link.ShowSaveProgress(100);
    for (int channel = 0; channel < channels; ++channel) {
        converter_.Link.ShowStepProgress(std::min(33 * channel, 100));
        for (std::size_t k = 0; k < height; ++k) {
            converter_.MergedImageRow(SampleBytes, static_cast<std::int32_t>(k), channel, row_.data());
            PutRowCount(&counts[countBytes * (channel * height + k)], WritePackedRow(file, row_.data(), rowBytes), Format);
        }
    }
    file.WriteAt(countsAt, counts.data(), counts.size());
}

std::uint64_t CompactPsdWriter::SizeBound(DocumentFormat format) {
    const ConversionState& s = converter_.State;
    const MaterialGrouping grouping = s.Extras.HasMaterials ? GroupByMaterial(s) : MaterialGrouping{};
    records_.Prepare(s, s.Extras.HasMaterials ? &grouping : nullptr);
    const bool depth = converter_.HasDepthChannel();
    blocks_.PatchBlocks({s.Width(), s.Height(), records_.Count(), SampleBytes, depth, s.LinearColour, records_.TargetRecord(), format}, 0);
    const FormatFields fields = FieldsOf(format);
    const auto sampleBytes = static_cast<std::uint64_t>(SampleBytes);
    // A channel of `rows` rows of `columns` values: compression word, row counts, packed rows.
    const auto channel = [&](std::uint64_t rows, std::uint64_t columns) {
        return sizeof kCompressionWord + rows * (fields.RowCountBytes + PackBitsBound(columns * sampleBytes));
    };
    // The closing: at most 3 bytes that fill the layer info, then the global layer mask info.
    std::uint64_t size = blocks_.OpeningSize() + 3 + psd::kNoGlobalLayerMask.size();
    for (std::int32_t j = 0; j < records_.Count(); ++j) {
        size += records_.RecordSize(j) + (format == DocumentFormat::Psb ? kPsbRecordGrowth : 0) + 2;
        const std::int32_t index = records_.LayerOf(j);
        if (index < 0) {
            size += kChannels * sizeof kRawCompressionWord;
            continue;
        }
        const LayerBounds bounds = BoundsOfLayer(converter_.BuildLayer(s.ObjectIdList[static_cast<std::size_t>(index)]));
        size += kChannels * channel(static_cast<std::uint64_t>(bounds.Bottom - bounds.Top), static_cast<std::uint64_t>(bounds.Right - bounds.Left));
    }
    const std::uint64_t mergedChannels = depth ? kChannels + 1 : kChannels;
    return size + channel(mergedChannels * static_cast<std::uint64_t>(s.Height()), static_cast<std::uint64_t>(s.Width()));
}

std::size_t CompactPsdWriter::LayersThatFit(std::uint64_t size) const {
    std::size_t records = recordCost_.size();
    for (; records > 0 && size >= kPsdFileLimit; --records) size -= recordCost_[records - 1];
    return records;
}

void CompactPsdWriter::WritePsd(const std::string& path) {
    const ConversionState& s = converter_.State;
    ConversionLink& link = converter_.Link;
    const std::int32_t layers = s.LayerCount();
    const std::size_t rowBytes = static_cast<std::size_t>(s.Width()) * static_cast<std::size_t>(SampleBytes);
    row_.resize(rowBytes);
    alpha_.resize(rowBytes);
    packed_.resize(PackBitsBound(rowBytes));
    rowCounts_.assign(FieldsOf(Format).RowCountBytes * static_cast<std::size_t>(s.Height()), 0);
    const MaterialGrouping grouping = s.Extras.HasMaterials ? GroupByMaterial(s) : MaterialGrouping{};
    records_.Prepare(s, s.Extras.HasMaterials ? &grouping : nullptr);
    const std::int32_t records = records_.Count();
    CheckLayerCount(records);

    OutputFile file(path, /*seeksBack=*/true);  // row counts are filled in after their rows
    blocks_.PatchBlocks({s.Width(), s.Height(), records, SampleBytes, converter_.HasDepthChannel(), s.LinearColour,
                         records_.TargetRecord(), Format},
                        0);
    // The layer records go where they belong once their bounds and lengths are known, and the
    // section's length once it is written. The opening ends with the two lengths and the count.
    prefix_ = blocks_.OpeningBytes();
    const std::size_t lengthBytes = FieldsOf(Format).LengthBytes;
    const std::size_t sectionAt = prefix_.size() - (2 * lengthBytes + 2);
    recordAt_.clear();
    recordCost_.clear();
    for (std::int32_t j = 0; j < records; ++j) {
        const std::vector<std::uint8_t> record = RecordInFormat(records_.Record(blocks_, j), records_.RecordSize(j), Format);
        recordAt_.push_back(prefix_.size());
        recordCost_.push_back(record.size() + 2);  // and its group ID
        prefix_.insert(prefix_.end(), record.begin(), record.end());
    }
    file.WriteBlock(prefix_.data(), prefix_.size());

    const double progressStep = LayerProgressStep(s.LastIdIndex);
    for (std::int32_t j = 0; j < records; ++j) {
        const std::int32_t index = records_.LayerOf(j);
        if (index < 0) {
            for (int channel = 0; channel < kChannels; ++channel) file.WriteBlock(kRawCompressionWord, sizeof kRawCompressionWord);
            recordCost_[static_cast<std::size_t>(j)] += kChannels * sizeof kRawCompressionWord;
            continue;
        }
        link.ShowSaveProgress(RoundProgress(progressStep * index));
        const LayerSelection layer = converter_.BuildLayer(s.ObjectIdList[static_cast<std::size_t>(index)]);
        const LayerBounds bounds = BoundsOfLayer(layer);
        std::array<std::uint64_t, kChannels> lengths{};
        for (int channel = 0; channel < kChannels; ++channel) {
            link.ShowStepProgress(33 * channel);
            lengths[channel] = WriteLayerChannel(file, layer, bounds, channel);
            recordCost_[static_cast<std::size_t>(j)] += lengths[channel];
        }
        PatchLayerRecord(&prefix_[recordAt_[static_cast<std::size_t>(j)]], bounds, lengths, Format);
    }
    const std::uint64_t layerInfoAt = sectionAt + 2 * lengthBytes;
    const std::uint64_t layerInfoContent = file.Position() - layerInfoAt;
    const std::uint64_t layerInfoLength = PaddedLayerInfoLength(layerInfoContent);
    const std::span<const std::uint8_t> closing = LayerSectionClosing(layerInfoContent);
    file.WriteBlock(closing.data(), closing.size());
    PatchLayerSectionLengths(&prefix_[sectionAt], layerInfoLength, Format);

    WriteMergedImage(file);
    if (Format == DocumentFormat::Psd) CheckFileSize(s.Width(), s.Height(), layers, file.Position(), LayersThatFit(file.Position()));
    file.WriteAt(0, prefix_.data(), prefix_.size());
    file.Close();
    link.ShowStepProgress(0);
    link.ShowSaveProgress(0);
}

}  // namespace tessary
