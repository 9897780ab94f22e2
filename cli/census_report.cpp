#include "census_report.h"

#include "node_names.h"
#include "material_groups.h"
#include "utf8.h"

#include <cmath>
#include <cstdio>

namespace tessary {

const char* const kTsvHeader = "file\twidth\theight\tid\tpixels\tname\n";

// Only the pixels the file holds count: the rest of the canvas belongs to no object.
std::vector<IdCount> CountPixels(const ConversionState& state, const RlaSource& source) {
    const std::vector<std::uint64_t>& pixels = state.Census->Pixels;
    std::vector<IdCount> counts;
    const bool nodes = source.Layout && source.Layout->IdIsNode;
    for (std::int32_t i = 0; i <= state.LastIdIndex; ++i) {
        const std::uint16_t id = state.ObjectIdList[i];
        // Node IDs are listed as the file has them: "no node" is 65535.
        const float depth = state.LayerDepths.empty() ? std::nanf("") : state.LayerDepths[static_cast<std::size_t>(i)];
        counts.push_back({nodes ? NodeOfLayer(id) : id, pixels[id], state.LayerNames[i], depth});
    }
    return counts;
}

std::string TsvField(const std::string& text) {
    std::string field;
    for (const char c : text) {
        switch (c) {
        case '\\': field += "\\\\"; break;
        case '\t': field += "\\t"; break;
        case '\r': field += "\\r"; break;
        case '\n': field += "\\n"; break;
        default: field += c;
        }
    }
    return field;
}

namespace {

// "-20" or "-1.5e+03": a Z value as people read it.
std::string DepthText(float z) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(z));
    return text;
}

// What the converter does with 3ds Max's extra channels: edges, material groups, depth.
struct ExtrasReport {
    std::string EdgesText, GroupsText, DepthLine, OrderText;
    std::string Json;
};

ExtrasReport DescribeExtras(const ConversionState& state, const RlaSource& source, const std::vector<IdCount>& counts) {
    const ExtraChannels& e = state.Extras;
    ExtrasReport report;
    report.EdgesText = source.EdgesSplit ? "split (the file has coverage and behind colour channels)"
                                     : "whole (no coverage and behind colour channels)";
    std::string groupsJson;
    if (!e.HasMaterials) {
        report.GroupsText = "none (no material channel)";
    } else {
        const MaterialGrouping grouping = GroupByMaterial(state);
        for (const MaterialGroup& group : grouping.Groups) {
            std::string names, namesJson;
            for (const std::int32_t layer : group.Layers) {
                const std::string& name = counts[static_cast<std::size_t>(layer)].Name;
                names += (names.empty() ? "" : ", ") + name;
                namesJson += (namesJson.empty() ? "" : ", ") + JsonString(name);
            }
            report.GroupsText += (report.GroupsText.empty() ? "" : "; ") + std::string("Material ") +
                                 std::to_string(group.Material) + " (" + names + ")";
            groupsJson += (groupsJson.empty() ? "" : ", ") + std::string("{\"material\": ") + std::to_string(group.Material) +
                          ", \"layers\": [" + namesJson + "]}";
        }
        if (report.GroupsText.empty()) report.GroupsText = "none (every layer is of material 0)";
    }
    std::string depthJson = "null";
    if (!e.HasDepth) {
        report.DepthLine = "no Z channel";
    } else if (!e.AnyCovered) {
        report.DepthLine = "Z covers nothing";
    } else {
        report.DepthLine = "Z from " + DepthText(e.Nearest) + " (nearest) to " + DepthText(e.Farthest) + " (farthest)";
        depthJson = "{\"nearest\": " + DepthText(e.Nearest) + ", \"farthest\": " + DepthText(e.Farthest) + "}";
    }
    report.OrderText = state.Order == LayerOrder::Depth ? "depth (the nearest on top)" : "id (the lowest at the bottom)";
    report.Json = std::string(", \"order\": ") + (state.Order == LayerOrder::Depth ? "\"depth\"" : "\"id\"") + ", \"edges\": " + (source.EdgesSplit ? "\"split\"" : "\"whole\"") +
                  ", \"material_groups\": [" + groupsJson + "], \"depth\": " + depthJson;
    return report;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text, i);
        char escape[8];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            json += escape;
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            json.append(text, i, length);
        }
        i += length;
    }
    return json + "\"";
}

std::string CensusReport(const std::string& input, const ConversionState& state, const RlaSource& source, ListFormat format) {
    const std::vector<IdCount> counts = CountPixels(state, source);
    const ExtrasReport extras = DescribeExtras(state, source, counts);
    const std::string layout = source.Layout ? LayoutSummary(*source.Layout) : "";
    const std::string width = std::to_string(state.Width());
    const std::string height = std::to_string(state.Height());
    const bool overscan = state.Frame.OverscanColumns() > 0 || state.Frame.OverscanRows() > 0;
    const std::string overscanColumns = std::to_string(state.Frame.OverscanColumns());
    const std::string overscanRows = std::to_string(state.Frame.OverscanRows());
    std::string report;
    switch (format) {
    case ListFormat::Text:
        report = input + ": " + width + " x " + height + " pixels, " + std::to_string(counts.size()) +
                 (counts.size() == 1 ? " object ID\n" : " object IDs\n");
        if (!layout.empty()) report += "  layout: " + layout + "\n";
        if (!source.IdChoice.empty()) report += "  ids: " + source.IdChoice + "\n";
        if (overscan) report += "  overscan: " + overscanColumns + " columns, " + overscanRows + " rows outside the frame\n";
        report += "  order: " + extras.OrderText + "\n";
        if (source.Layout && source.Layout->Writer == "3ds Max")
            report += "  edges: " + extras.EdgesText + "\n  material groups: " + extras.GroupsText + "\n  depth: " +
                      extras.DepthLine + "\n";
        for (const IdCount& count : counts) {
            char line[64];
            std::snprintf(line, sizeof line, "  object %3d: %llu pixels", count.Id, static_cast<unsigned long long>(count.Pixels));
            report += line + std::string(" (") + count.Name + ")";
            if (!std::isnan(count.Depth)) report += ", depth " + DepthText(count.Depth);
            report += "\n";
        }
        break;
    case ListFormat::Json:
        report = "{\"file\": " + JsonString(input) + ", \"width\": " + width + ", \"height\": " + height + ", \"ids\": [";
        for (std::size_t i = 0; i < counts.size(); ++i)
            report += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(counts[i].Id) +
                      ", \"pixels\": " + std::to_string(counts[i].Pixels) + ", \"name\": " + JsonString(counts[i].Name) +
                      ", \"depth\": " + (std::isnan(counts[i].Depth) ? std::string("null") : DepthText(counts[i].Depth)) + "}";
        report += "], \"layout\": " + JsonString(layout);
        report += ", \"id_choice\": " + (source.IdChoice.empty() ? std::string("null") : JsonString(source.IdChoice));
        if (overscan) report += ", \"overscan\": {\"columns\": " + overscanColumns + ", \"rows\": " + overscanRows + "}";
        report += extras.Json;
        report += "}\n";
        break;
    case ListFormat::Tsv:
        for (const IdCount& count : counts)
            report += TsvField(input) + "\t" + width + "\t" + height + "\t" + std::to_string(count.Id) + "\t" +
                      std::to_string(count.Pixels) + "\t" + TsvField(count.Name) + "\n";
        break;
    }
    return report;
}

}  // namespace tessary
