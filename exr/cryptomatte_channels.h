#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// Which of red, green, blue and alpha a channel's suffix names: R/G/B/A, r/g/b/a or
// red/green/blue/alpha in any letter case; nothing for anything else.
std::optional<int> ColourComponent(std::string_view suffix);

// Whether `layer` is a rank group `name`NN of the Cryptomatte `name`.
bool IsRankGroup(std::string_view layer, std::string_view name);

// One rank of a Cryptomatte: the channels of its ID and of its coverage.
struct RankChannels {
    std::string Id, Coverage;
};

// The ranks a file's channels hold for the Cryptomatte `name`, most coverage first: channel
// group `name`NN gives rank 2 NN from its red and green and rank 2 NN + 1 from its blue and
// alpha. A rank whose two channels are not both there is left out.
std::vector<RankChannels> FindRankChannels(const std::vector<std::string>& channels, std::string_view name);

// The depth channel of the render the Cryptomatte `name` belongs to: its view layer's Depth.Z
// (ViewLayer.Depth.Z for ViewLayer.CryptoObject), else Z, else depth.Z, else any layer's
// Depth.Z; nothing where the file has none.
std::optional<std::string> FindDepthChannel(const std::vector<std::string>& channels, std::string_view name);

// The beauty: its layer ("" for the bare channels) and its red, green, blue and alpha channels
// (alpha may be empty).
struct BeautyChannels {
    std::string Layer;
    std::string Red, Green, Blue, Alpha;
    bool FoundByName = false;  // the last resort: a layer named as beauties often are
};

// The picture of the Cryptomatte `name`'s own render: the layer `requested` where one is (raising
// EInvalidImage where it lacks red, green or blue, and naming the layers that could be, the
// rank groups of `cryptomattes` left out); else X.Combined for a Cryptomatte X.CryptoObject;
// else the bare R, G, B (A); else a layer named Combined, Image, beauty or rgba in any letter
// case. Never another pass (AO, depth, normals...): nothing where none of these is.
std::optional<BeautyChannels> FindBeautyChannels(const std::vector<std::string>& channels, std::string_view name,
                                                 const std::vector<std::string>& cryptomattes, const std::string& requested);

// How a listing names the beauty: its layer, or its channels where they are bare.
std::string BeautyName(const BeautyChannels& beauty);

}  // namespace tessary
