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
}  // namespace

std::vector<std::string> LayerNames(const ConversionState& state) {
    const bool nodes = state.Layout && state.Layout->IdIsNode;
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (std::int32_t i = 0; i <= state.LastIdIndex; ++i) {
        const int id = state.ObjectIdList[i];
        // Node IDs are kept one higher than in the file, so that "no node" (0xFFFF) comes first.
        const int node = id - 1;
        std::string name = i == 0                                                    ? "Background"
                           : nodes && node < static_cast<int>(state.NodeNames.size()) ? state.NodeNames[node]
                           : ObjectName(nodes ? node : id);
        if (name.empty()) name = ObjectName(node);
        const std::string base = name;
        for (int copy = 2; !taken.insert(name).second; ++copy) name = base + " (" + std::to_string(copy) + ")";
        names.push_back(name);
    }
    return names;
}

bool IsPlainLayerName(const std::string& name) {
    if (name == "Background") return true;
    if (!name.starts_with("Object") || name.size() < 10 || name.size() > 11) return false;
    return name.find_first_not_of("0123456789", 6) == std::string::npos;
}

}  // namespace tessary
