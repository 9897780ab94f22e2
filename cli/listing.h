#pragma once

#include "conversion_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

// One ID as --list prints it, whatever the input: its ID as text (an RLA ID's decimal digits, a
// Cryptomatte ID's 8 hex digits), its layer's name, its pixels as a JSON number (a whole count
// for RLA, the summed coverage for Cryptomatte) and its layer's depth as a JSON number or null.
struct ListedId {
    std::string Id, Name, Pixels, Depth;
};

// One input's record for --format=json and --format=tsv: every input has the same keys, in the
// same order, those that say nothing of it null or empty (listing.schema.json describes them).
// Values are kept as JSON text.
struct Listing {
    // The file, its size and overscan, the layers' order and what a conversion would write;
    // everything else empty or null.
    Listing(const std::string& file, const ConversionState& state, const std::string& order, const std::string& format);

    std::string File, Format;
    std::int32_t Width = 0, Height = 0;
    std::int32_t OverscanColumns = 0, OverscanRows = 0;
    std::string Order;
    std::string Layout = "null", IdChoice = "null", Edges = "null", MaterialGroups = "[]", Depth = "null";
    std::string Cryptomattes = "[]", Cryptomatte = "null", Beauty = "null", Views = "[]", View = "null";
    std::string CryptomatteName;  // for TSV's column: the Cryptomatte's name, or ""
    std::vector<ListedId> Ids;
};

// One JSON object on one line.
std::string ListingJson(const Listing& listing);
// One TSV row per ID, under kListingTsvHeader.
std::string ListingTsv(const Listing& listing);
// The one header line of a TSV listing, the columns of every kind of input.
extern const char* const kListingTsvHeader;

// `text` as a JSON string; a byte that is not part of valid UTF-8 becomes \udcXX, as Python's
// surrogateescape reads it back.
std::string JsonString(const std::string& text);
// `text` as a TSV field: backslash, tab, CR and LF as \\, \t, \r, \n.
std::string TsvField(const std::string& text);
// A JSON array of the strings in `items`.
std::string JsonStrings(const std::vector<std::string>& items);

}  // namespace tessary
