#include "layer_names.h"

#include <cstdio>
#include <set>

namespace tessary {

namespace {
std::string ObjectName(int id) {
    char name[16];
    std::snprintf(name, sizeof name, "Object%04d", id);
    return name;
}
// Unique, as the names of node IDs: two manifest names may differ only past what a layer keeps.
std::string Unique(const std::string& name, std::set<std::string>& taken) {
    std::string unique = name;
    for (int copy = 2; !taken.insert(unique).second; ++copy) unique = name + " (" + std::to_string(copy) + ")";
    return unique;
}

std::vector<std::string> CryptomatteLayerNames(const ConversionState& state) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (std::int32_t i = 0; i <= state.LastIdIndex; ++i) {
        const int id = state.ObjectIdList[i];
        names.push_back(Unique(id == 0 ? "Remainder" : state.Cryptomatte->Ids[id - 1].Name, taken));
    }
    return names;
}

}  // namespace

std::vector<std::string> LayerNames(const ConversionState& state) {
    if (state.Cryptomatte) return CryptomatteLayerNames(state);
    const bool nodes = state.Layout && state.Layout->IdIsNode;
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (std::int32_t i = 0; i <= state.LastIdIndex; ++i) {
        const int id = state.ObjectIdList[i];
        // Node IDs are kept one higher than in the file, so that "no node" (0xFFFF) comes first.
        const int node = id - 1;
        // The lowest layer is the background; of node IDs, only the pixels of no node are.
        const bool background = nodes ? id == 0 : i == 0;
        std::string name = background                                                 ? "Background"
                           : nodes && node < static_cast<int>(state.NodeNames.size()) ? state.NodeNames[node]
                           : ObjectName(nodes ? node : id);
        if (name.empty()) name = ObjectName(node);
        names.push_back(Unique(name, taken));
    }
    return names;
}

bool IsPlainLayerName(const std::string& name) {
    if (name == "Background") return true;
    if (!name.starts_with("Object") || name.size() < 10 || name.size() > 11) return false;
    if (name.find_first_not_of("0123456789", 6) != std::string::npos) return false;
    // Only the fixed record's own spelling: "Object00012" is a node's name, not ID 12's.
    return ObjectName(std::stoi(name.substr(6))) == name;
}

}  // namespace tessary
