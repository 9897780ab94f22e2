#include "listing.h"

#include "utf8.h"

#include <cstdio>

namespace tessary {

const char* const kListingTsvHeader = "file\twidth\theight\tcryptomatte\tid\tpixels\tname\n";

Listing::Listing(const std::string& file, const ConversionState& state, const std::string& order, const std::string& format)
    : File(file), Format(format), Width(state.Width()), Height(state.Height()), OverscanColumns(state.Frame.OverscanColumns()),
      OverscanRows(state.Frame.OverscanRows()), Order(order) {}

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text, i);
        char escape[8];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            json += escape;
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            json.append(text, i, length);
        }
        i += length;
    }
    return json + "\"";
}

std::string JsonStrings(const std::vector<std::string>& items) {
    std::string json;
    for (const std::string& item : items) json += (json.empty() ? "" : ", ") + JsonString(item);
    return "[" + json + "]";
}

std::string TsvField(const std::string& text) {
    std::string field;
    for (const char c : text) {
        switch (c) {
        case '\\': field += "\\\\"; break;
        case '\t': field += "\\t"; break;
        case '\r': field += "\\r"; break;
        case '\n': field += "\\n"; break;
        default: field += c;
        }
    }
    return field;
}

std::string ListingJson(const Listing& l) {
    std::string ids;
    for (const ListedId& id : l.Ids)
        ids += (ids.empty() ? "" : ", ") + std::string("{\"id\": ") + JsonString(id.Id) + ", \"name\": " + JsonString(id.Name) +
               ", \"pixels\": " + id.Pixels + ", \"depth\": " + id.Depth + "}";
    return "{\"file\": " + JsonString(l.File) + ", \"format\": " + JsonString(l.Format) + ", \"width\": " + std::to_string(l.Width) +
           ", \"height\": " + std::to_string(l.Height) + ", \"layout\": " + l.Layout + ", \"id_choice\": " + l.IdChoice +
           ", \"overscan\": {\"columns\": " + std::to_string(l.OverscanColumns) + ", \"rows\": " + std::to_string(l.OverscanRows) +
           "}, \"order\": " + JsonString(l.Order) + ", \"edges\": " + l.Edges + ", \"material_groups\": " + l.MaterialGroups +
           ", \"depth\": " + l.Depth + ", \"cryptomattes\": " + l.Cryptomattes + ", \"cryptomatte\": " + l.Cryptomatte +
           ", \"beauty\": " + l.Beauty + ", \"views\": " + l.Views + ", \"view\": " + l.View + ", \"ids\": [" + ids + "]}\n";
}

std::string ListingTsv(const Listing& l) {
    const std::string start = TsvField(l.File) + "\t" + std::to_string(l.Width) + "\t" + std::to_string(l.Height) + "\t" +
                              TsvField(l.CryptomatteName) + "\t";
    std::string rows;
    for (const ListedId& id : l.Ids) rows += start + id.Id + "\t" + id.Pixels + "\t" + TsvField(id.Name) + "\n";
    return rows;
}

}  // namespace tessary
