#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The 8 lower-case hex digits of an ID, which name it where the manifest does not.
inline std::string HexId(std::uint32_t id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

// One ID of the chosen Cryptomatte: its name from the manifest (or its hex digits), its ID and
// its coverage summed over the pixels the file holds.
struct CryptomatteId {
    std::string Name;
    std::uint32_t Id = 0;
    double Coverage = 0;
};

// What a Cryptomatte image was, for listings: its Cryptomattes, the one converted and its IDs.
// Its layers stack in one order: "Remainder" (layer ID 0) at the bottom, then the IDs by total
// coverage, the largest lowest; layer ID k is Ids[k - 1].
struct CryptomatteSummary {
    std::vector<std::string> Available;  // every Cryptomatte of the file, by name
    std::string Chosen;
    std::optional<std::string> Beauty;   // the layer that gives the colour, where one does
    std::vector<std::string> Views;      // of a multi-view file, the default first
    std::string View;                    // the view converted, "" for a plain file
    std::vector<CryptomatteId> Ids;
    // More IDs than layers can tell apart, which only a census reads: none was stacked, and a
    // listing gives every one the file holds, however faint.
    bool Unlayered = false;
};

}  // namespace tessary
