#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

// The name of every layer of an RLA render, for the layer IDs `ids` (ascending): the lowest is
// "Background", the others "Object" and their ID in at least four digits. Where the IDs are
// 3ds Max's node render IDs (`nodes`), the pixels of no node are "Background" and each node's
// layer takes its name from the file's table `nodeNames`, made unique.
std::vector<std::string> RlaLayerNames(const std::vector<std::uint16_t>& ids, bool nodes, const std::vector<std::string>& nodeNames);

}  // namespace tessary
