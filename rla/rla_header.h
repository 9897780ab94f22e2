#pragma once

#include "rla_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

// The 740-byte RLA header as a table of named fields; every number big-endian.
namespace rla_header {
constexpr std::size_t kFullWindow = 0;         // left, right, bottom, top: 16-bit each
constexpr std::size_t kActiveWindow = 8;       // the same, for the rows the file holds
constexpr std::size_t kColourStorage = 18;     // 0 integer, 1 word, 2 dword, 4 float
constexpr std::size_t kColourChannels = 20;
constexpr std::size_t kMatteChannels = 22;
constexpr std::size_t kAuxChannels = 24;
constexpr std::size_t kRevision = 26;
constexpr std::size_t kProgram = 400;          // text; 3ds Max lists its extra channels here
constexpr std::size_t kProgramLength = 64;
constexpr std::size_t kColourBits = 658;
constexpr std::size_t kMatteStorage = 660;
constexpr std::size_t kMatteBits = 662;
constexpr std::size_t kAuxStorage = 664;
constexpr std::size_t kAuxBits = 666;
constexpr std::size_t kAuxDescription = 668;   // text, e.g. "depth"
constexpr std::size_t kAuxDescriptionLength = 32;
constexpr std::size_t kSize = 740;
}  // namespace rla_header

// A window of the header: signed, y grows upwards, both edges inclusive.
struct RlaWindow {
    int Left = 0, Right = 0, Bottom = 0, Top = 0;
    int Width() const { return Right - Left + 1; }
    int Height() const { return Top - Bottom + 1; }
    bool operator==(const RlaWindow&) const = default;
};

// The channel a request names, as messages say it: "node render ID channel", "aux channel 2".
std::string RequestedChannelName(const IdChannelRequest& request);

// One channel of a row as the file stores it.
struct RlaChannel {
    std::string Name;           // "red", "matte", "aux 2", or a 3ds Max letter such as "O"
    int Planes = 1;             // byte planes, most significant first
    bool Float = false;         // raw floats, not run-length coded
    bool LittleEndian = false;  // of raw floats
    bool OwnRecords = false;    // each plane in its own record (3ds Max's extra channels)
    int Bits = 8;               // of an integer value: 8, 10, 16 or 32
};

// What a header declares about the rows: the channels in file order and which of them the
// converter uses.
struct RlaLayout {
    std::string Writer;          // "3ds Max" or "standard"
    RlaWindow Full, Active;
    std::vector<RlaChannel> Channels;
    int Colour = 0;              // colour channels: the first Channels
    int Matte = -1;              // index of the matte, or -1
    int Id = -1;                 // index of the object ID channel, or -1: every pixel is object 0
    bool IdIsNode = false;       // node render IDs: 0xFFFF is no node, names come from the table
    bool Fragments = false;      // 3ds Max 'L': each row ends with its extra fragments
    bool NodeNames = false;      // 3ds Max 'D': a node name table before the first row
    bool RenderInfo = false;     // 3ds Max 'P': a render-information block before the first row
    bool Straight = false;       // 3ds Max 'A': colour not premultiplied
    bool FormatMark = false;     // byte 416 is 'O', as in the files the six-block reading was made for
};

// What the header at `bytes` (at least rla_header::kSize of them) says about the rows: no
// layout at all (not an RLA header), a layout, or an RLA header this reader cannot follow.
struct HeaderVerdict {
    enum class Kind { NoLayout, Layout, Unsupported } Which = Kind::NoLayout;
    RlaLayout Layout;     // with Layout
    std::string Refusal;  // with Unsupported: the whole message, "RLA layout not supported: 2 matte channels"
};

// A request for an ID channel the file lacks raises EInvalidImage.
HeaderVerdict ReadHeader(const std::uint8_t* bytes, const IdChannelRequest& request = {});

// The channel letters of a 3ds Max program text: the upper-case letters of the parenthesised
// list after its colon ("3ds Max 2024 (x64) : ( Z O L )" gives "ZOL"); without a colon, of
// its first parenthesised group.
std::string MaxChannelLetters(const std::string& program);

// "3ds Max, R G B A Z E O L, 8-bit colour, IDs from O (16-bit)": what --list shows.
std::string LayoutSummary(const RlaLayout& layout);

}  // namespace tessary
