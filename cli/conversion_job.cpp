#include "conversion_job.h"

#include "rla_loader.h"

#include <array>
#include <cstdio>

namespace tessary {

void LoadForConversion(Converter& converter, const std::string& input) {
    if (LoadRlaFile(converter, input) == LoadOutcome::Unsupported) throw Exception("File Type Not Supported");
}

std::string CensusReport(const std::string& input, const ConversionState& state) {
    std::array<std::uint64_t, 256> pixels{};
    const std::uint8_t* ids = state.Plane(kObjectIdSlot);
    const std::size_t count = state.PixelCount();
    for (std::size_t p = 0; p < count; ++p) ++pixels[ids[p]];
    std::string report = input + ": " + std::to_string(state.Width()) + " x " + std::to_string(state.Height()) +
                         " pixels, " + std::to_string(state.LayerCount()) + " object IDs";
    for (std::int32_t i = 0; i <= state.LastIdIndex; ++i) {
        const int id = state.ObjectIdList[i];
        char line[64];
        std::snprintf(line, sizeof line, "\n  object %3d: %llu pixels", id, static_cast<unsigned long long>(pixels[id]));
        report += line;
    }
    return report;
}

}  // namespace tessary
