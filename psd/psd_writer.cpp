#include "psd_writer.h"

#include "big_endian.h"
#include "image_limits.h"
#include "output_file.h"
#include "progress.h"

#include <cstring>
#include <limits>

namespace tessary {

namespace {

constexpr int kChannels = 4;

void CheckFitsPsd(std::int32_t width, std::int32_t height, std::int32_t layers) {
    const std::uint64_t length = LayerMaskSectionLength(width, height, layers);
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw EInvalidImage("Image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels with " +
                            std::to_string(layers) + " layers is too large for a PSD file: its layers need " +
                            std::to_string(length) + " bytes, the limit is " +
                            std::to_string(std::numeric_limits<std::uint32_t>::max()));
}

void WriteCompressionWord(OutputFile& file) {
    file.WriteByte(0x00);
    file.WriteByte(0x01);  // PackBits
}

}  // namespace

std::uint32_t PsdWriter::PackRow(std::int32_t k, int c) {
    const ConversionState& s = converter_.State;
    const std::int32_t width = s.Width();
    const std::uint8_t* source =
        reinterpret_cast<const std::uint8_t*>(s.LayerPixels.Data() + static_cast<std::size_t>(k) * width) + c;
    std::uint8_t* out = RowBuffer.Data();
    for (std::int32_t x = 0; x < width; x += 64) {
        const std::int32_t count = width - x < 64 ? width - x : 64;
        *out++ = static_cast<std::uint8_t>(count - 1);  // literal packet of `count` bytes
        for (std::int32_t i = 0; i < count; ++i) *out++ = source[(x + i) * sizeof(LayerPixel)];
    }
    return static_cast<std::uint32_t>(out - RowBuffer.Data());
}

void PsdWriter::WriteChannelRows(OutputFile& file, int channel) {
    ConversionState& s = converter_.State;
    converter_.Link.SetProgressBar1(33 * channel);
    for (std::int32_t k = 0; k <= s.LastRow; ++k) {
        s.RowStart = static_cast<std::size_t>(k) * s.Width();
        file.WriteBlock(RowBuffer.Data(), PackRow(k, channel));
    }
}

void PsdWriter::WritePsd(const std::string& path) {
    ConversionState& s = converter_.State;
    WindowLink& link = converter_.Link;
    const std::int32_t width = s.Width();
    const std::int32_t height = s.Height();
    const std::int32_t layers = s.LayerCount();
    CheckFitsPsd(width, height, layers);
    const std::uint32_t rowLength = EncodedRowLength(width);
    const std::size_t rowCountBytes = 2 * static_cast<std::size_t>(height);
    RowCountTable.EnsureCapacity(rowCountBytes);
    RowBuffer.EnsureCapacity(rowLength);

    OutputFile file(path);
    Blocks.PatchBlocks(width, height, layers);
    file.WriteBlock(Blocks.PsdHeaderBlock.data(), Blocks.PsdHeaderBlock.size());
    for (std::int32_t i = 0; i < 2 * layers; ++i) file.WriteByte(0);  // one layer group ID of 0 per layer
    file.WriteBlock(Blocks.PsdFirstLayerBlock.data(), Blocks.PsdFirstLayerBlock.size());
    for (std::int32_t j = 1; j < layers; ++j) {
        Blocks.SetLayerNameDigits(s.ObjectIdList[j]);
        file.WriteBlock(Blocks.PsdObjectLayerBlock.data(), Blocks.PsdObjectLayerBlock.size());
    }
    for (std::int32_t k = 0; k < height; ++k) PutU16(&RowCountTable[2 * static_cast<std::size_t>(k)], rowLength);

    // With two layers the usual step would divide by zero; halfway is where the second begins.
    s.ProgressStep = s.LastIdIndex == 1 ? 50.0 : 50.0 / (s.LastIdIndex - 1);
    for (std::int32_t layer = 0; layer < layers; ++layer) {
        link.SetProgressBar2(RoundProgress(s.ProgressStep * layer));
        s.CurrentId = s.ObjectIdList[layer];
        converter_.BuildLayer();
        for (int channel = 0; channel < kChannels; ++channel) {
            WriteCompressionWord(file);
            file.WriteBlock(RowCountTable.Data(), rowCountBytes);
            WriteChannelRows(file, channel);
        }
    }

    converter_.BuildMerged();
    WriteCompressionWord(file);
    for (int channel = 0; channel < kChannels; ++channel) file.WriteBlock(RowCountTable.Data(), rowCountBytes);
    link.SetProgressBar2(100);
    for (int channel = 0; channel < kChannels; ++channel) WriteChannelRows(file, channel);

    file.Close();
    link.SetProgressBar1(0);
    link.SetProgressBar2(0);
}

}  // namespace tessary
