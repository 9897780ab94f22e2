/*
 * Turns a decoded image's state and its source details into a report of its object IDs, either as
 * text for people or as a Listing of ready-made values. Both ways first run CountPixels, which
 * gives one entry per layer, and then DescribeExtras, which words the edges, material groups,
 * depth range and layer order. The two results are then put together in the form asked for.
 * Nothing is changed in the state, which must already hold a census.
 */
#include "census_report.h"

#include "counted.h"
#include "node_names.h"
#include "material_groups.h"

#include <cmath>
#include <cstdio>

namespace tessary {

// Only the pixels the file holds count: the rest of the canvas belongs to no object.
std::vector<IdCount> CountPixels(const ConversionState& state, const RlaSource& source) {
    const std::vector<std::uint64_t>& pixels = state.Census->Pixels;
    std::vector<IdCount> counts;
    const bool nodes = source.Layout && source.Layout->IdIsNode;
    // LastIdIndex is itself a valid index, hence the <=. Entries keep the order of ObjectIdList,
    // so counts[i] describes layer i, and DescribeExtras depends on that.
    for (std::int32_t i = 0; i <= state.LastIdIndex; ++i) {
        const std::uint16_t id = state.ObjectIdList[i];
        // Node IDs are listed as the file has them: "no node" is 65535.
        const float depth = state.LayerDepths.empty() ? std::nanf("") : state.LayerDepths[static_cast<std::size_t>(i)];
        // Pixels are looked up by the ID the state uses, even where the listed number is the
        // node's. A NaN depth means that there is none: the text leaves it out and the listing
        // writes null.
        counts.push_back({nodes ? NodeOfLayer(id) : id, pixels[id], state.LayerNames[i], depth});
    }
    return counts;
}

namespace {

// "-20" or "-1.5e+03": a Z value as people read it.
std::string DepthText(float z) {
    char text[32];
    // At most six significant digits are kept: 1234567 becomes 1.23457e+06, which is also a valid
    // JSON number.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(z));
    return text;
}

// What the converter does with 3ds Max's extra channels: edges, material groups, depth.
struct ExtrasReport {
    // Both forms are filled in one pass, so text and listing describe the same groups and depths.
    // CensusListing takes only the JSON ones and words edges and order itself.
    std::string EdgesText, GroupsText, DepthLine, OrderText;
    std::string GroupsJson, DepthJson;  // as the listing's values
};

// The counts must come from CountPixels on the same state, because the groups name their layers by
// index into them.
ExtrasReport DescribeExtras(const ConversionState& state, const RlaSource& source, const std::vector<IdCount>& counts) {
    const ExtraChannels& e = state.Extras;
    ExtrasReport report;
    report.EdgesText = source.EdgesSplit ? "split (the file has coverage and behind colour channels)"
                                     : "whole (no coverage and behind colour channels)";
    std::string groupsJson;
    if (!e.HasMaterials) {
        report.GroupsText = "none (no material channel)";
    } else {
        // A group of material 3 with layers A and B reads "Material 3 (A, B)" in the text. In the
        // JSON it is an object with the number 3 and an array of both names, which pass through
        // JsonString there because a name may hold characters that need escaping.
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
        // This case and a missing material channel both give an empty array in the JSON; only the
        // text tells them apart.
        if (report.GroupsText.empty()) report.GroupsText = "none (every layer is of material 0)";
    }
    // Stays null both without a Z channel and when Z covers nothing, since Nearest and Farthest
    // are read only once something is covered.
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
    report.GroupsJson = "[" + groupsJson + "]";
    report.DepthJson = depthJson;
    return report;
}

}  // namespace

std::string CensusText(const std::string& input, const ConversionState& state, const RlaSource& source) {
    const std::vector<IdCount> counts = CountPixels(state, source);
    const ExtrasReport extras = DescribeExtras(state, source, counts);
    std::string report = input + ": " + std::to_string(state.Width()) + " x " + std::to_string(state.Height()) + " pixels, " +
                         Counted(counts.size(), "object ID", "object IDs") + "\n";
    if (source.Layout) report += "  layout: " + LayoutSummary(*source.Layout) + "\n";
    if (!source.IdChoice.empty()) report += "  ids: " + source.IdChoice + "\n";
    if (state.Frame.OverscanColumns() > 0 || state.Frame.OverscanRows() > 0)
        report += "  overscan: " + std::to_string(state.Frame.OverscanColumns()) + " columns, " +
                  std::to_string(state.Frame.OverscanRows()) + " rows outside the frame\n";
    report += "  order: " + extras.OrderText + "\n";
    // These lines appear only for this writer, while CensusListing fills the same values whatever
    // the writer is.
    if (source.Layout && source.Layout->Writer == "3ds Max")
        report += "  edges: " + extras.EdgesText + "\n  material groups: " + extras.GroupsText + "\n  depth: " + extras.DepthLine + "\n";
    for (const IdCount& count : counts) {
        char line[64];
        // The buffer holds just the fixed words and two numbers, at most 20 digits for the count.
        // The name can be of any length, so it is appended to the string afterwards.
        std::snprintf(line, sizeof line, "  object %3d: %llu pixels", count.Id, static_cast<unsigned long long>(count.Pixels));
        report += line + std::string(" (") + count.Name + ")";
        if (!std::isnan(count.Depth)) report += ", depth " + DepthText(count.Depth);
        report += "\n";
    }
    return report;
}

Listing CensusListing(const std::string& input, const ConversionState& state, const RlaSource& source, const std::string& format) {
    const std::vector<IdCount> counts = CountPixels(state, source);
    const ExtrasReport extras = DescribeExtras(state, source, counts);
    Listing listing(input, state, state.Order == LayerOrder::Depth ? "depth" : "id", format);
    // These fields take finished JSON values, so strings arrive already quoted; without a layout
    // the value is an empty string, not null.
    listing.Layout = JsonString(source.Layout ? LayoutSummary(*source.Layout) : "");
    if (!source.IdChoice.empty()) listing.IdChoice = JsonString(source.IdChoice);
    listing.Edges = source.EdgesSplit ? "\"split\"" : "\"whole\"";
    listing.MaterialGroups = extras.GroupsJson;
    listing.Depth = extras.DepthJson;
    // Numbers are passed as text, and a missing depth as the word null, so that each row has all
    // four values.
    for (const IdCount& count : counts)
        listing.Ids.push_back({std::to_string(count.Id), count.Name, std::to_string(count.Pixels),
                               std::isnan(count.Depth) ? "null" : DepthText(count.Depth)});
    return listing;
}

}  // namespace tessary
