#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// Which of red, green, blue and alpha a channel's suffix names: R/G/B/A, r/g/b/a or
// red/green/blue/alpha in any letter case; nothing for anything else.
std::optional<int> ColourComponent(std::string_view suffix);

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

// The beauty's channels: red, green, blue and alpha (alpha may be empty). The bare R, G, B (A)
// channels, else the first layer by name with red, green and blue, leaving out the layers of
// the Cryptomattes (`name`, and `name`NN, for each of `cryptomattes`).
struct BeautyChannels {
    std::string Red, Green, Blue, Alpha;
};
std::optional<BeautyChannels> FindBeautyChannels(const std::vector<std::string>& channels,
                                                 const std::vector<std::string>& cryptomattes);

}  // namespace tessary
