#include "cryptomatte_manifest.h"

#include "folder_separators.h"
#include "image_limits.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace tessary {

namespace {

std::optional<std::uint32_t> ParseHexId(const std::string& text) {
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// Either kind, whatever the system: a file written on one is read on the other.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

CryptomatteManifest ParseManifest(std::string_view json) {
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw EInvalidImage(std::string("Cryptomatte manifest is not valid JSON: ") + error.what());
    }
    if (!parsed.is_object()) throw EInvalidImage("Cryptomatte manifest is not a JSON object");
    CryptomatteManifest manifest;
    for (const auto& [name, value] : parsed.items()) {
        const std::optional<std::uint32_t> id = value.is_string() ? ParseHexId(value.get<std::string>()) : std::nullopt;
        if (!id) throw EInvalidImage("Cryptomatte manifest gives '" + name + "' no ID of 8 hex digits");
        manifest.emplace(*id, name);
    }
    return manifest;
}

std::optional<std::string> SidecarManifestPath(const std::string& imagePath, const std::string& manifFile) {
    const bool absolute = (!manifFile.empty() && IsSeparator(manifFile.front())) ||
                          (manifFile.size() > 1 && manifFile[1] == ':');  // a Windows drive
    bool stepsUp = false;
    for (std::size_t start = 0; start <= manifFile.size();) {
        std::size_t end = start;
        while (end < manifFile.size() && !IsSeparator(manifFile[end])) ++end;
        stepsUp |= manifFile.compare(start, end - start, "..") == 0;
        start = end + 1;
    }
    if (manifFile.empty() || absolute || stepsUp)
        throw EInvalidImage("Cryptomatte sidecar manifest '" + manifFile +
                            "' must be a relative path inside the image's folder");
    if (imagePath == "-") return std::nullopt;
    return FolderPartOf(imagePath) + manifFile;
}

}  // namespace tessary
