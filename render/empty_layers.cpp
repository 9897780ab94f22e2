#include "empty_layers.h"

#include <algorithm>

namespace tessary {

namespace {
// The most coverage in 16 bits, by layer ID, of the pixels each layer holds whole or in part.
std::vector<std::uint16_t> MostCoverage(const ConversionState& s) {
    std::vector<std::uint16_t> most(kIdCount, 0);
    for (std::int32_t row = 0; row < s.Height(); ++row)
        s.Ids.ForEachRun(row, 0, s.Width(), [&](std::int32_t start, std::int32_t end, std::uint16_t id) {
            std::uint16_t& m = most[id];
            for (std::size_t i = s.RowOffset(row) + static_cast<std::size_t>(start); i < s.RowOffset(row) + static_cast<std::size_t>(end); ++i)
                m = std::max(m, s.Value16(kMatteSlot, i));
        });
    for (const std::uint16_t id : s.ObjectIdList)
        s.Shares.ForEach(id, 0, static_cast<std::uint32_t>(s.PixelCount()),
                         [&](const LayerShare& share) { most[id] = std::max(most[id], share.Coverage); });
    return most;
}
}  // namespace

void LeaveOutEmptyLayers(ConversionState& s, int sampleBytes) {
    // Half an 8-bit level is 128.5 16-bit levels.
    const std::uint16_t least = sampleBytes == 2 ? 2 : 129;
    const std::vector<std::uint16_t> most = MostCoverage(s);
    const auto shows = [&](std::uint16_t id) { return most[id] >= least; };
    const bool anyShows = std::any_of(s.ObjectIdList.begin(), s.ObjectIdList.end(), shows);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < s.ObjectIdList.size(); ++k) {
        const std::uint16_t id = s.ObjectIdList[k];
        if (anyShows ? !shows(id) : k > 0) {
            s.IdPresent[id] = 0;
            continue;
        }
        if (kept != k) {
            s.ObjectIdList[kept] = id;
            s.LayerNames[kept] = std::move(s.LayerNames[k]);
            if (!s.LayerDepths.empty()) s.LayerDepths[kept] = s.LayerDepths[k];
        }
        ++kept;
    }
    s.ObjectIdList.resize(kept);
    s.LayerNames.resize(kept);
    if (!s.LayerDepths.empty()) s.LayerDepths.resize(kept);
    s.LastIdIndex = static_cast<std::int32_t>(kept) - 1;
}

}  // namespace tessary
