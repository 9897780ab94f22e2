#include "rla_layer_names.h"

#include "layer_names.h"
#include "node_names.h"

#include <set>

namespace tessary {

std::vector<std::string> RlaLayerNames(const std::vector<std::uint16_t>& ids, bool nodes, const std::vector<std::string>& nodeNames) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint16_t id = ids[i];
        const int node = NodeOfLayer(id);
        // The lowest layer is the background; of node IDs, only the pixels of no node are.
        const bool background = nodes ? id == 0 : i == 0;
        std::string name = background                                          ? "Background"
                           : nodes && node < static_cast<int>(nodeNames.size()) ? nodeNames[static_cast<std::size_t>(node)]
                           : ObjectLayerName(nodes ? node : id);
        if (name.empty()) name = ObjectLayerName(node);
        names.push_back(UniqueName(name, taken));
    }
    return names;
}

}  // namespace tessary
