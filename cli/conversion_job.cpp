#include "conversion_job.h"

#include "rla_loader.h"

#include <array>
#include <cinttypes>

namespace tessary {

void LoadForConversion(Converter& converter, const std::string& input) {
    if (LoadRlaFile(converter, input) == LoadOutcome::Unsupported) throw Exception("File Type Not Supported");
}

void PrintObjectCensus(std::FILE* out, const std::string& input, const ConversionState& state) {
    std::array<std::uint64_t, 256> pixels{};
    const std::uint8_t* ids = state.Plane(kObjectIdSlot);
    const std::size_t count = state.PixelCount();
    for (std::size_t p = 0; p < count; ++p) ++pixels[ids[p]];
    std::fprintf(out, "%s: %d x %d pixels, %d object IDs\n", input.c_str(), state.Width(), state.Height(),
                 state.LayerCount());
    for (std::int32_t i = 0; i <= state.LastIdIndex; ++i) {
        const int id = state.ObjectIdList[i];
        std::fprintf(out, "  object %3d: %" PRIu64 " pixels\n", id, pixels[id]);
    }
}

}  // namespace tessary
