// Throughput of each stage of a conversion, with the memory system's own limit beside decoding.
#include "bench_inputs.h"
#include "compact_psd_writer.h"
#include "converter.h"
#include "object_boxes.h"
#include "psd_writer.h"
#include "rla_format.h"
#include "rla_header.h"
#include "rla_reader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace tessary::bench {
namespace {

struct SilentLink : ConversionLink {
    void ShowStepProgress(int) override {}
    void ShowSaveProgress(int) override {}
    bool ForceBackground() const override { return false; }
};

// Inputs are made once per shape and kept for the whole run.
const std::vector<std::uint8_t>& File(std::int32_t width, std::int32_t height, int ids, Content content) {
    static std::map<std::tuple<int, int, int, Content>, std::vector<std::uint8_t>> files;
    auto& file = files[{width, height, ids, content}];
    if (file.empty()) file = MakeRlaFile(width, height, ids, content);
    return file;
}

std::unique_ptr<Converter> Loaded(SilentLink& link, const std::vector<std::uint8_t>& file) {
    auto converter = std::make_unique<Converter>(link);
    converter->FileBuffer.Allocate(file.size());
    std::memcpy(converter->FileBuffer.Data(), file.data(), file.size());
    DecodeImage(*converter);
    return converter;
}

Content ContentOf(const benchmark::State& state) { return state.range(2) ? Content::MostlyLiterals : Content::MostlyRuns; }

// Decodes the frame of the benchmark's size, its header's revision set to `revision`.
void DecodeFrame(benchmark::State& state, std::optional<std::uint8_t> revision) {
    const auto width = static_cast<std::int32_t>(state.range(0)), height = static_cast<std::int32_t>(state.range(1));
    SilentLink link;
    std::vector<std::uint8_t> file = File(width, height, 32, ContentOf(state));
    if (revision) file[rla_header::kRevision + 1] = *revision;
    auto converter = Loaded(link, file);
    for (auto _ : state) DecodeImage(*converter);
    const std::int64_t decoded = std::int64_t{width} * height * static_cast<std::int64_t>(rla::kChannelBlocksPerRow);
    state.SetBytesProcessed(state.iterations() * decoded);
    state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_DecodeImage(benchmark::State& state) { DecodeFrame(state, std::nullopt); }

// The same rows under a header that declares no layout (revision 1): the six-block reading of
// old, beside the header-driven one above.
void BM_DecodeImageUndeclared(benchmark::State& state) { DecodeFrame(state, 1); }

// What --list does: the IDs counted row by row, nothing else decoded or kept.
void BM_Census(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0)), height = static_cast<std::int32_t>(state.range(1));
    SilentLink link;
    Converter converter(link);
    const std::vector<std::uint8_t>& file = File(width, height, 32, Content::MostlyRuns);
    converter.FileBuffer.Allocate(file.size());
    std::memcpy(converter.FileBuffer.Data(), file.data(), file.size());
    RlaOptions census;
    census.CensusOnly = true;
    for (auto _ : state) DecodeImage(converter, census);
    state.SetItemsProcessed(state.iterations() * width * height);
}

// One layer of a frame that holds one object, built and written with the merged image: what a
// save costs beyond the write itself.
void BM_WriteOneLayer(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0)), height = static_cast<std::int32_t>(state.range(1));
    SilentLink link;
    auto converter = Loaded(link, File(width, height, 1, Content::MostlyRuns));
    PsdWriter writer(*converter);
    const std::string path = (std::filesystem::temp_directory_path() / "tessary-bench-one.psd").string();
    for (auto _ : state) writer.WritePsd(path);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

void FrameSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h"});
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

// What writing the decoded bytes costs at the least: fills for runs, copies for literals.
void BM_FillDecodedBytes(benchmark::State& state) {
    const auto decoded = static_cast<std::size_t>(state.range(0) * state.range(1) * static_cast<std::int64_t>(rla::kChannelBlocksPerRow));
    std::vector<std::uint8_t> store(decoded, 1), source(decoded, 2);
    for (auto _ : state) {
        if (state.range(2))
            std::memcpy(store.data(), source.data(), decoded);
        else
            std::memset(store.data(), static_cast<int>(state.iterations() & 0xFF), decoded);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(decoded));
}

void DecodeShapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "literals"});
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (const int literals : {0, 1}) b->Args({w, h, literals});
    b->Unit(benchmark::kMillisecond);
}

// One layer's four channel rows for every row of the image, empty rows included.
void BM_BuildLayer(benchmark::State& state) {
    SilentLink link;
    auto converter = Loaded(link, File(1920, 1080, static_cast<int>(state.range(0)), Content::MostlyRuns));
    std::vector<std::uint8_t> row(1920);
    for (auto _ : state) {
        const LayerSelection layer = converter->BuildLayer(1);
        for (std::int32_t k = 0; k < 1080; ++k) {
            if (converter->LayerRowIsEmpty(layer, k)) continue;
            for (int channel = 0; channel < 4; ++channel) converter->BuildLayerRow(layer, k, channel, row.data());
        }
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

void BM_PackRow(benchmark::State& state) {
    SilentLink link;
    Converter converter(link);
    PsdWriter writer(converter);
    const auto width = static_cast<std::int32_t>(state.range(0));
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width), 0x5A);
    writer.PrepareRowBuffers(width);
    for (auto _ : state) benchmark::DoNotOptimize(writer.PackRow(values.data()));
    state.SetBytesProcessed(state.iterations() * EncodedRowLength(width));
}

// A whole save of a 1920 x 1080 frame to a file that stays in the page cache.
void BM_WritePsd(benchmark::State& state) {
    SilentLink link;
    auto converter = Loaded(link, File(1920, 1080, static_cast<int>(state.range(0)), Content::MostlyRuns));
    PsdWriter writer(*converter);
    const std::string path = (std::filesystem::temp_directory_path() / "tessary-bench.psd").string();
    for (auto _ : state) writer.WritePsd(path);
    const std::uint64_t u = ChannelDataLength(1920, 1080), m = EncodedRowLength(1920);
    const std::uint64_t layers = static_cast<std::uint64_t>(converter->State.LayerCount());
    const std::uint64_t bytes = 150 + 2 * layers + (4 * u + 118) * layers + 8 * 1080 + 4 * m * 1080;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["layers"] = static_cast<double>(layers);
    std::filesystem::remove(path);
}

// The boxes of all objects of a 3840 x 2160 frame: one pass over its ID runs.
void BM_FindObjectBoxes(benchmark::State& state) {
    SilentLink link;
    auto converter = Loaded(link, File(3840, 2160, static_cast<int>(state.range(0)), Content::MostlyRuns));
    const ConversionState& s = converter->State;
    for (auto _ : state) benchmark::DoNotOptimize(FindObjectBoxes(s.Ids, s.Frame.Held()));
    state.SetItemsProcessed(state.iterations() * 3840 * 2160);
}

// A compact save of a 3840 x 2160 frame: its cost follows the layers' boxes, not their number.
void BM_WriteCompactPsd(benchmark::State& state) {
    SilentLink link;
    auto converter = Loaded(link, File(3840, 2160, static_cast<int>(state.range(0)), Content::MostlyRuns));
    CompactPsdWriter writer(*converter);
    const std::string path = (std::filesystem::temp_directory_path() / "tessary-bench-compact.psd").string();
    for (auto _ : state) writer.WritePsd(path);
    state.counters["layers"] = static_cast<double>(converter->State.LayerCount());
    std::filesystem::remove(path);
}

BENCHMARK(BM_DecodeImage)->Apply(DecodeShapes);
BENCHMARK(BM_DecodeImageUndeclared)->Apply(DecodeShapes);
BENCHMARK(BM_FillDecodedBytes)->Apply(DecodeShapes);
BENCHMARK(BM_Census)->Apply(FrameSizes);
BENCHMARK(BM_WriteOneLayer)->Apply(FrameSizes);
BENCHMARK(BM_BuildLayer)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackRow)->Arg(1920)->Arg(3840);
BENCHMARK(BM_WritePsd)->Arg(1)->Arg(8)->Arg(64)->Arg(200)->Unit(benchmark::kMillisecond);  // 200 layers: 1.7 GB, within a PSD
BENCHMARK(BM_FindObjectBoxes)->Arg(38)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompactPsd)->Arg(38)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary::bench

BENCHMARK_MAIN();
