#include "cryptomatte_channels.h"

#include "ascii.h"
#include "image_limits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace tessary {

namespace {

// The layer (before the last dot) and the suffix of a channel name; a name without a dot is a
// bare channel of the layer "".
std::pair<std::string_view, std::string_view> SplitChannel(std::string_view channel) {
    const std::size_t dot = channel.rfind('.');
    if (dot == std::string_view::npos) return {{}, channel};
    return {channel.substr(0, dot), channel.substr(dot + 1)};
}

// The number NN of a layer `name`NN, or -1.
int RankGroup(std::string_view layer, std::string_view name) {
    if (layer.size() != name.size() + 2 || !layer.starts_with(name)) return -1;
    const char tens = layer[name.size()], units = layer[name.size() + 1];
    if (!std::isdigit(static_cast<unsigned char>(tens)) || !std::isdigit(static_cast<unsigned char>(units))) return -1;
    return (tens - '0') * 10 + (units - '0');
}

// Each layer's red, green, blue and alpha channel, by layer name.
std::map<std::string, std::array<std::string, 4>, std::less<>> ColourLayers(const std::vector<std::string>& channels) {
    std::map<std::string, std::array<std::string, 4>, std::less<>> layers;
    for (const std::string& channel : channels) {
        const auto [layer, suffix] = SplitChannel(channel);
        if (const std::optional<int> component = ColourComponent(suffix)) layers[std::string(layer)][*component] = channel;
    }
    return layers;
}

bool HasColour(const std::array<std::string, 4>& rgba) { return !rgba[0].empty() && !rgba[1].empty() && !rgba[2].empty(); }

}  // namespace

bool IsRankGroup(std::string_view layer, std::string_view name) { return RankGroup(layer, name) >= 0; }

std::optional<int> ColourComponent(std::string_view suffix) {
    static const std::array<std::array<const char*, 2>, 4> kNames{{{"r", "red"}, {"g", "green"}, {"b", "blue"}, {"a", "alpha"}}};
    const std::string lower = AsciiLower(suffix);
    for (int k = 0; k < 4; ++k)
        if (lower == kNames[k][0] || lower == kNames[k][1]) return k;
    return std::nullopt;
}

std::vector<RankChannels> FindRankChannels(const std::vector<std::string>& channels, std::string_view name) {
    // By group: the channel of each of red, green, blue, alpha.
    std::map<int, std::array<std::string, 4>> groups;
    for (const std::string& channel : channels) {
        const auto [layer, suffix] = SplitChannel(channel);
        const int group = RankGroup(layer, name);
        const std::optional<int> component = ColourComponent(suffix);
        if (group >= 0 && component) groups[group][*component] = channel;
    }
    std::vector<RankChannels> ranks;
    for (const auto& [group, rgba] : groups) {
        if (!rgba[0].empty() && !rgba[1].empty()) ranks.push_back({rgba[0], rgba[1]});
        if (!rgba[2].empty() && !rgba[3].empty()) ranks.push_back({rgba[2], rgba[3]});
    }
    return ranks;
}

std::optional<std::string> FindDepthChannel(const std::vector<std::string>& channels, std::string_view name) {
    const std::string_view viewLayer = name.substr(0, name.find('.') == std::string_view::npos ? 0 : name.find('.') + 1);
    const auto has = [&](const std::string& channel) { return std::find(channels.begin(), channels.end(), channel) != channels.end(); };
    for (const std::string& wanted : {std::string(viewLayer) + "Depth.Z", std::string("Z"), std::string("depth.Z")})
        if (has(wanted)) return wanted;
    for (const std::string& channel : channels)
        if (channel.ends_with(".Depth.Z")) return channel;
    return std::nullopt;
}

std::optional<BeautyChannels> FindBeautyChannels(const std::vector<std::string>& channels, std::string_view name,
                                                 const std::vector<std::string>& cryptomattes, const std::string& requested) {
    const auto layers = ColourLayers(channels);
    const auto beauty = [](const std::string& layer, const std::array<std::string, 4>& rgba, bool byName) {
        return BeautyChannels{layer, rgba[0], rgba[1], rgba[2], rgba[3], byName};
    };
    if (!requested.empty()) {
        const auto found = layers.find(requested);
        if (found != layers.end() && HasColour(found->second)) return beauty(requested, found->second, false);
        std::string candidates;
        for (const auto& entry : layers) {
            const std::string& layer = entry.first;
            if (!layer.empty() && HasColour(entry.second) &&
                std::none_of(cryptomattes.begin(), cryptomattes.end(), [&](const std::string& c) { return IsRankGroup(layer, c); }))
                candidates += (candidates.empty() ? "'" : ", '") + layer + "'";
        }
        throw EInvalidImage("--beauty: no layer '" + requested + "' with red, green and blue" +
                            (candidates.empty() ? std::string(" (the file has none)") : " (the file has " + candidates + ")"));
    }
    // The view layer's own picture, then the file's top level.
    std::vector<std::string> preferred;
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        preferred.push_back(std::string(name.substr(0, dot)) + ".Combined");
    preferred.emplace_back();
    for (const std::string& layer : preferred) {
        const auto found = layers.find(layer);
        if (found != layers.end() && HasColour(found->second)) return beauty(layer, found->second, false);
    }
    for (const auto& [layer, rgba] : layers) {
        const std::string lower = AsciiLower(layer);
        if (HasColour(rgba) && (lower == "combined" || lower == "image" || lower == "beauty" || lower == "rgba"))
            return beauty(layer, rgba, true);
    }
    return std::nullopt;
}

std::string BeautyName(const BeautyChannels& beauty) {
    if (!beauty.Layer.empty()) return beauty.Layer;
    return beauty.Red + "," + beauty.Green + "," + beauty.Blue + (beauty.Alpha.empty() ? "" : "," + beauty.Alpha);
}

}  // namespace tessary
