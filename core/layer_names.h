#pragma once

#include "conversion_state.h"

#include <string>
#include <vector>

namespace tessary {

// The name of every layer, in the order of ObjectIdList: the lowest is "Background", the others
// "Object" and their ID in at least four digits (Object0009, Object65535). Where the IDs are
// 3ds Max's node render IDs, the pixels of no node are "Background" and each node's layer
// takes its name from the file's table, made unique. A Cryptomatte image's layers take their
// names from its manifest, the layer below them is "Remainder".
std::vector<std::string> LayerNames(const ConversionState& state);

// Whether `name` is one of the names that the fixed layer records carry (Background, Object
// and digits), which need no Unicode name of their own.
bool IsPlainLayerName(const std::string& name);

}  // namespace tessary
