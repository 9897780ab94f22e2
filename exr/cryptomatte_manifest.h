#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessary {

// A Cryptomatte manifest: each name by its ID.
using CryptomatteManifest = std::unordered_map<std::uint32_t, std::string>;

// What a manifest gave: names by ID, and where it was faulty, how ("" for a sound one).
struct ManifestReading {
    CryptomatteManifest Names;
    std::string Fault;
};

// Reads a manifest, a JSON object of names and their IDs in hex. Never fails: a manifest is a
// help, the IDs are in the pixels. A value whose float exponent is 0 or 255 (the raw hash, as
// some renderers write it) is converted as the pixels' IDs are. Where the JSON library refuses
// the text (names with unescaped quotes or backslashes, a manifest cut short), its entries are
// read one by one, and a name is kept only where its hash gives its ID.
ManifestReading ReadManifest(std::string_view text);

// Where the sidecar manifest `manifFile` of the image at `imagePath` lies: relative to the
// image's folder. Nothing for an image read from standard input, which has no folder. An
// absolute path, or one that steps up with "..", raises EInvalidImage: a file names only what
// lies beside or below it.
std::optional<std::string> SidecarManifestPath(const std::string& imagePath, const std::string& manifFile);

}  // namespace tessary
