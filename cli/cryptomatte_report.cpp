#include "cryptomatte_report.h"

#include "cryptomatte_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessary {

namespace {
std::string CoverageText(double coverage) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", coverage);
    return text;
}
// The distance of the layer of the kth ID, as the file's depth channel gives it; NaN where unknown.
double LayerDistance(const ConversionState& state, std::size_t k) {
    const auto layer = std::find(state.ObjectIdList.begin(), state.ObjectIdList.end(), static_cast<std::uint16_t>(k + 1));
    if (state.LayerDepths.empty() || layer == state.ObjectIdList.end()) return std::nan("");
    // The model keeps distances negated, the nearest the largest as 3ds Max's Z.
    return -state.LayerDepths[static_cast<std::size_t>(layer - state.ObjectIdList.begin())];
}

std::string DistanceText(double distance) { return std::isnan(distance) ? "null" : CoverageText(distance); }

// The IDs as the file holds them, by their place in c.Ids: the kth ID's layer is k + 1, and one
// too faint to show is left out.
std::vector<std::size_t> HeldIds(const ConversionState& state, const CryptomatteSummary& c) {
    std::vector<std::size_t> held;
    for (std::size_t k = 0; k < c.Ids.size(); ++k)
        if (c.Unlayered || state.IdPresent[k + 1]) held.push_back(k);
    return held;
}
}  // namespace

std::string CryptomatteText(const std::string& input, const ConversionState& state, const CryptomatteSummary& c) {
    const std::vector<std::size_t> held = HeldIds(state, c);
    std::string report = input + ": " + std::to_string(state.Width()) + " x " + std::to_string(state.Height()) + " pixels, " +
                         std::to_string(held.size()) + " IDs in Cryptomatte '" + c.Chosen + "'\n  cryptomattes:";
    for (std::size_t k = 0; k < c.Available.size(); ++k) report += (k ? ", " : " ") + c.Available[k];
    report += "\n  beauty: " + (c.Beauty ? *c.Beauty : std::string("none, layers take their IDs' colours"));
    if (!c.Views.empty()) {
        report += "\n  views:";
        for (std::size_t k = 0; k < c.Views.size(); ++k) report += (k ? ", " : " ") + c.Views[k];
        report += " (converted: " + c.View + ")";
    }
    report += std::string("\n  order: ") + (state.Order == LayerOrder::Depth ? "depth (the nearest on top)" : "coverage (the largest at the bottom)") + "\n";
    for (const std::size_t k : held) {
        const CryptomatteId& id = c.Ids[k];
        report += "  " + HexId(id.Id) + ": " + CoverageText(id.Coverage) + " pixels (" + id.Name + ")";
        const double distance = LayerDistance(state, k);
        if (!std::isnan(distance)) report += ", depth " + DistanceText(distance);
        report += "\n";
    }
    return report;
}

Listing CryptomatteListing(const std::string& input, const ConversionState& state, const CryptomatteSummary& c,
                           const std::string& format) {
    Listing listing(input, state, state.Order == LayerOrder::Depth ? "depth" : "coverage", format);
    listing.Cryptomattes = JsonStrings(c.Available);
    listing.Cryptomatte = JsonString(c.Chosen);
    listing.CryptomatteName = c.Chosen;
    if (c.Beauty) listing.Beauty = JsonString(*c.Beauty);
    listing.Views = JsonStrings(c.Views);
    if (!c.Views.empty()) listing.View = JsonString(c.View);
    for (const std::size_t k : HeldIds(state, c))
        listing.Ids.push_back({HexId(c.Ids[k].Id), c.Ids[k].Name, CoverageText(c.Ids[k].Coverage), DistanceText(LayerDistance(state, k))});
    return listing;
}

}  // namespace tessary
