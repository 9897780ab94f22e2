#include "cryptomatte_report.h"

#include "census_report.h"
#include "cryptomatte_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessary {

const char* const kCryptomatteTsvHeader = "file\twidth\theight\tcryptomatte\tid\tcoverage\tname\n";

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

}  // namespace

std::string CryptomatteReport(const std::string& input, const ConversionState& state, const CryptomatteSummary& c, ListFormat format) {
    const std::string width = std::to_string(state.Width()), height = std::to_string(state.Height());
    // The IDs as the file holds them: the kth ID's layer is k + 1, and one too faint to show is left out.
    std::vector<std::size_t> held;
    for (std::size_t k = 0; k < c.Ids.size(); ++k)
        if (state.IdPresent[k + 1]) held.push_back(k);
    std::string report;
    switch (format) {
    case ListFormat::Text: {
        report = input + ": " + width + " x " + height + " pixels, " + std::to_string(held.size()) + " IDs in Cryptomatte '" +
                 c.Chosen + "'\n  cryptomattes:";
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
        break;
    }
    case ListFormat::Json: {
        report = "{\"file\": " + JsonString(input) + ", \"width\": " + width + ", \"height\": " + height + ", \"cryptomattes\": [";
        for (std::size_t k = 0; k < c.Available.size(); ++k) report += (k ? ", " : "") + JsonString(c.Available[k]);
        report += "], \"cryptomatte\": " + JsonString(c.Chosen) + ", \"beauty\": " + (c.Beauty ? JsonString(*c.Beauty) : "null") +
                  ", \"views\": [";
        for (std::size_t k = 0; k < c.Views.size(); ++k) report += (k ? ", " : "") + JsonString(c.Views[k]);
        report += "], \"view\": " + (c.Views.empty() ? std::string("null") : JsonString(c.View)) + ", \"order\": " +
                  (state.Order == LayerOrder::Depth ? "\"depth\"" : "\"coverage\"") + ", \"ids\": [";
        for (const std::size_t k : held)
            report += (k != held.front() ? ", " : "") + std::string("{\"name\": ") + JsonString(c.Ids[k].Name) + ", \"id\": \"" + HexId(c.Ids[k].Id) +
                      "\", \"coverage\": " + CoverageText(c.Ids[k].Coverage) + ", \"depth\": " + DistanceText(LayerDistance(state, k)) + "}";
        report += "]}\n";
        break;
    }
    case ListFormat::Tsv:
        for (const std::size_t k : held) {
            const CryptomatteId& id = c.Ids[k];
            report += TsvField(input) + "\t" + width + "\t" + height + "\t" + TsvField(c.Chosen) + "\t" + HexId(id.Id) + "\t" +
                      CoverageText(id.Coverage) + "\t" + TsvField(id.Name) + "\n";
        }
        break;
    }
    return report;
}

}  // namespace tessary
