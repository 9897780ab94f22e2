// One fuzzing input is one whole RLA or OpenEXR file: the load path (for RLA the format test or
// declared layout, DecodeImage; for OpenEXR the library's check, then the Cryptomatte decode)
// and, when the file decodes, every kind of save (plain and compact, layers with and without
// the forced background, merged image) into a scratch folder.
#include "compact_psd_writer.h"
#if TESSARY_OPENEXR
#include "exr_header_scan.h"
#include "exr_reader.h"
#endif
#include "image_limits.h"
#include "psd_writer.h"
#include "rla_format.h"
#include "rla_header.h"
#include "rla_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace tessary;

// Small files may legally describe images of up to 30,000 x 30,000 pixels, because rows can
// share their data. Decoding and saving those only measures memory and disk speed, so inputs
// whose header implies more pixels than this are skipped before anything is allocated, and a
// save is skipped when its layers would hold more pixels than this in all.
constexpr std::uint64_t kPixelCap = std::uint64_t{1} << 22;

struct QuietLink : ConversionLink {
    void ShowStepProgress(int) override {}
    void ShowSaveProgress(int) override {}
    bool ForceBackground() const override { return Forced; }
    bool Forced = false;
};

std::uint64_t HeaderWord(const std::uint8_t* data, std::size_t at) {
    return (std::uint64_t{data[at + 1]} << 16) | (std::uint64_t{data[at + 2]} << 8) | data[at + 3];
}

std::uint64_t ImpliedPixels(const std::uint8_t* data, std::size_t size) {
    if (size >= rla_header::kSize)
        if (const HeaderVerdict header = ReadHeader(data); header.Which == HeaderVerdict::Kind::Layout)
            return std::uint64_t(header.Layout.Full.Width()) * std::uint64_t(header.Layout.Full.Height());
    if (size < rla::kLastRowOffset + 4) return 0;
    return (HeaderWord(data, rla::kLastColumnOffset) + 1) * (HeaderWord(data, rla::kLastRowOffset) + 1);
}

// A folder of this process's own for the saves, removed when the process ends.
const std::string& ScratchTarget() {
    static const std::string target = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessary-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        static const std::string folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return folder + "/out.psd";
    }();
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#if TESSARY_OPENEXR
    const bool exr = IsOpenExr(data, size);
    // Rows of the data window are read whole, so its width counts many times over.
    const ExrHeaderScan windows = exr ? ScanExrHeaders(data, size) : ExrHeaderScan{};
    if (windows.LargestWindow > kPixelCap || windows.WidestDataWindow > 4096) return 0;
#else
    const bool exr = false;
#endif
    if (!exr && (!IsReadableRla(data, size) || ImpliedPixels(data, size) > kPixelCap)) return 0;
    QuietLink link;
    // A fresh converter per input: stores grown by an earlier input would hide an overrun.
    Converter converter(link);
    ConversionState& state = converter.State;
    converter.FileBuffer.Allocate(size);
    std::memcpy(converter.FileBuffer.Data(), data, size);
    try {
#if TESSARY_OPENEXR
        // As from standard input: no sidecar manifest is read.
        if (exr)
            DecodeOpenExr(converter, "-");
        else
#endif
            DecodeImage(converter);
    } catch (const EInvalidImage&) {
        return 0;
    }
    converter.FileBuffer.Release();
    if (state.PixelCount() * static_cast<std::uint64_t>(state.LayerCount()) > kPixelCap) return 0;

    PsdWriter writer(converter);
    CompactPsdWriter compactWriter(converter);
    for (const bool forceBackground : {false, true}) {
        link.Forced = forceBackground;
        writer.WritePsd(ScratchTarget());
        compactWriter.WritePsd(ScratchTarget());
    }
    return 0;
}
