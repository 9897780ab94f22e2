#include "cryptomatte_manifest.h"

#include "counted.h"
#include "folder_separators.h"
#include "image_limits.h"
#include "murmur_hash.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessary {

namespace {

constexpr std::size_t kMostHexDigits = 8;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The ID of a manifest value: 1 to 8 hex digits, some writers leaving out leading zeros.
std::optional<std::uint32_t> ParseHexId(std::string_view text) {
    if (text.empty() || text.size() > kMostHexDigits || !std::all_of(text.begin(), text.end(), IsHexDigit)) return std::nullopt;
    return CryptomatteIdOfHash(static_cast<std::uint32_t>(std::stoul(std::string(text), nullptr, 16)));
}

// Either kind, whatever the system: a file written on one is read on the other.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where `"` at `quote` closes a name followed by `: "hex"`, the hex digits and the end of the entry.
struct HexValue {
    std::string_view Digits;
    std::size_t End = 0;
};
std::optional<HexValue> ValueAfter(std::string_view text, std::size_t quote) {
    std::size_t at = quote + 1;
    const auto skipSpace = [&] { while (at < text.size() && IsSpace(text[at])) ++at; };
    const auto take = [&](char c) { return at < text.size() && text[at] == c ? (++at, true) : false; };
    skipSpace();
    if (!take(':')) return std::nullopt;
    skipSpace();
    if (!take('"')) return std::nullopt;
    const std::size_t digits = at;
    while (at < text.size() && IsHexDigit(text[at])) ++at;
    const std::size_t count = at - digits;
    if (count == 0 || count > kMostHexDigits || !take('"')) return std::nullopt;
    return HexValue{text.substr(digits, count), at};
}

// `name` with its JSON escapes resolved, where it has only sound ones.
std::optional<std::string> Unescaped(std::string_view name) {
    try {
        return nlohmann::json::parse("\"" + std::string(name) + "\"").get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Entries read one at a time. A name may hold unescaped quotes, so it runs from its opening
// quote to the first `"` that a `: "hex"` follows; it is kept, as written or unescaped, where its
// hash gives the ID, and counted as `unmatched` where neither does.
CryptomatteManifest ReadEntryByEntry(std::string_view text, std::size_t& unmatched) {
    CryptomatteManifest names;
    std::size_t at = text.find('{');
    at = at == std::string_view::npos ? 0 : at + 1;
    for (;;) {
        while (at < text.size() && (IsSpace(text[at]) || text[at] == ',')) ++at;
        if (at >= text.size() || text[at] != '"') break;
        const std::size_t start = at + 1;
        std::optional<HexValue> value;
        std::size_t quote = start;
        for (; (quote = text.find('"', quote)) != std::string_view::npos; ++quote)
            if ((value = ValueAfter(text, quote))) break;
        if (!value) break;  // the manifest is cut short here
        const std::string_view written = text.substr(start, quote - start);
        const std::uint32_t id = *ParseHexId(value->Digits);
        std::optional<std::string> name;
        if (CryptomatteId(written) == id) name = std::string(written);
        else if (const std::optional<std::string> unescaped = Unescaped(written); unescaped && CryptomatteId(*unescaped) == id) name = unescaped;
        if (name) names.emplace(id, *name);
        else ++unmatched;
        at = value->End;
    }
    return names;
}

}  // namespace

ManifestReading ReadManifest(std::string_view text) {
    ManifestReading reading;
    if (std::all_of(text.begin(), text.end(), IsSpace)) {
        reading.Fault = "it is empty";
        return reading;
    }
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        std::size_t unmatched = 0;
        reading.Names = ReadEntryByEntry(text, unmatched);
        reading.Fault = "it is not valid JSON (at byte " + std::to_string(error.byte) + "); read entry by entry, it gave " +
                        Counted(reading.Names.size(), "name", "names");
        if (unmatched > 0) reading.Fault += ", and " + Counted(unmatched, "name does", "names do") + " not hash to the ID given";
        return reading;
    }
    if (!parsed.is_object()) {
        reading.Fault = "it is not a JSON object";
        return reading;
    }
    std::size_t unreadable = 0;
    for (const auto& [name, value] : parsed.items()) {
        const std::optional<std::uint32_t> id = value.is_string() ? ParseHexId(value.get<std::string>()) : std::nullopt;
        if (id) reading.Names.emplace(*id, name);
        else ++unreadable;
    }
    if (unreadable > 0) reading.Fault = Counted(unreadable, "name has", "names have") + " no ID in hex";
    return reading;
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
