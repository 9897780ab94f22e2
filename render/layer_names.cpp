#include "layer_names.h"

#include <cstdio>

namespace tessary {

namespace {
std::string PrintableName(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    return name;
}
}  // namespace

std::string ObjectLayerName(int id) {
    char name[16];
    std::snprintf(name, sizeof name, "Object%04d", id);
    return name;
}


std::string UniqueName(const std::string& wanted, std::set<std::string>& taken) {
    const std::string name = PrintableName(wanted);
    std::string unique = name;
    for (int copy = 2; !taken.insert(unique).second; ++copy) unique = name + " (" + std::to_string(copy) + ")";
    return unique;
}

bool IsPlainLayerName(const std::string& name) {
    if (name == "Background") return true;
    if (!name.starts_with("Object") || name.size() < 10 || name.size() > 11) return false;
    if (name.find_first_not_of("0123456789", 6) != std::string::npos) return false;
    // Only the fixed record's own spelling: "Object00012" is a node's name, not ID 12's.
    return ObjectLayerName(std::stoi(name.substr(6))) == name;
}

}  // namespace tessary
