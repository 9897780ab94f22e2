#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessary {

// A Cryptomatte manifest: each name by its ID.
using CryptomatteManifest = std::unordered_map<std::uint32_t, std::string>;

// Reads a manifest's JSON, an object of names and their IDs as 8 hex digits. Raises
// EInvalidImage, saying what is wrong, for text that is not such an object.
CryptomatteManifest ParseManifest(std::string_view json);

// Where the sidecar manifest `manifFile` of the image at `imagePath` lies: relative to the
// image's folder. Nothing for an image read from standard input, which has no folder. An
// absolute path, or one that steps up with "..", raises EInvalidImage: a file names only what
// lies beside or below it.
std::optional<std::string> SidecarManifestPath(const std::string& imagePath, const std::string& manifFile);

}  // namespace tessary
