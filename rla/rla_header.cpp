#include "rla_header.h"

#include "ascii.h"

#include "image_limits.h"
#include "rla_format.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace tessary {

namespace {

int U16(const std::uint8_t* bytes, std::size_t at) { return (bytes[at] << 8) | bytes[at + 1]; }
// Window edges are signed: a region may start left of or below the frame.
int S16(const std::uint8_t* bytes, std::size_t at) { return static_cast<std::int16_t>(U16(bytes, at)); }

std::string Text(const std::uint8_t* bytes, std::size_t at, std::size_t length) {
    const auto* begin = reinterpret_cast<const char*>(bytes + at);
    return std::string(begin, strnlen(begin, length));
}

RlaWindow Window(const std::uint8_t* bytes, std::size_t at) {
    return {S16(bytes, at), S16(bytes, at + 2), S16(bytes, at + 4), S16(bytes, at + 6)};
}

constexpr int kRevisionStandard = 0xFFFE;
constexpr int kRevisionMax = 0xFFFD;
constexpr int kStorageFloat = 4;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

constexpr char kKnownLetters[] = "ZEOUNRCBIGTVWMLDPA";

// Releases differ in the case of their name ("3ds max", "3ds Max 2024").
bool IsMaxProgram(const std::string& program) {
    const std::string lower = AsciiLower(program);
    return StartsWith(lower, "3ds max") || StartsWith(lower, "3dstudiomax") || StartsWith(lower, "autodesk viz");
}

// 3ds Max's extra channels in file order: letter and bytes per pixel. Every byte plane, floats'
// too, is a run-length record of its own.
struct MaxChannel {
    char Letter;
    int Planes;
};
constexpr MaxChannel kMaxChannels[] = {
    {'Z', 4}, {'E', 1}, {'O', 2}, {'U', 8}, {'N', 4}, {'R', 4}, {'C', 1},
    {'B', 3}, {'I', 2}, {'G', 3}, {'T', 3}, {'V', 8}, {'W', 3}, {'M', 2},
};

// Byte planes of an integer value of `bits`; the storage type only says the same, so the bits decide.
int PlanesFor(int bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : 4; }

RlaChannel GroupChannel(std::string name, int storage, int bits, bool maxFile) {
    RlaChannel channel;
    channel.Name = std::move(name);
    channel.Bits = bits;
    // 32-bit colour from 3ds Max is float, big-endian; elsewhere floats say so and are little-endian.
    channel.Float = storage == kStorageFloat || (maxFile && bits == 32);
    channel.LittleEndian = channel.Float && !maxFile;
    channel.Planes = channel.Float ? 4 : PlanesFor(bits);
    return channel;
}

bool ValidBits(int bits) { return bits == 8 || bits == 10 || bits == 16 || bits == 32; }
bool ValidStorage(int storage) { return storage == 0 || storage == 1 || storage == 2 || storage == kStorageFloat; }

// `channel` names it whole ("object ID (O) channel"), `why` adds what the user may not know.
[[noreturn]] void RaiseNoSuchChannel(const std::string& channel, const std::string& why = "") {
    throw EInvalidImage("the file has no " + channel + (why.empty() ? "" : "; " + why));
}

// The index of the 3ds Max extra channel `letter` in `layout`, or -1.
int IndexOf(const RlaLayout& layout, const char* letter) {
    for (std::size_t i = 0; i < layout.Channels.size(); ++i)
        if (layout.Channels[i].OwnRecords && layout.Channels[i].Name == letter) return static_cast<int>(i);
    return -1;
}

// `index`, when the file has that channel; a request for a channel it lacks is refused.
int Required(int index, const std::string& what) {
    if (index < 0) RaiseNoSuchChannel(what + " channel");
    return index;
}

void ChooseMaxId(RlaLayout& layout, const IdChannelRequest& request) {
    using Kind = IdChannelRequest::Kind;
    const int object = IndexOf(layout, "O"), node = IndexOf(layout, "I"), material = IndexOf(layout, "E");
    switch (request.Which) {
    case Kind::Automatic: layout.Id = object >= 0 ? object : node >= 0 ? node : material; break;
    case Kind::Object: layout.Id = Required(object, "object ID (O)"); break;
    case Kind::Node: layout.Id = Required(node, "node render ID (I)"); break;
    case Kind::Material: layout.Id = Required(material, "material effects ID (E)"); break;
    case Kind::Aux: RaiseNoSuchChannel(RequestedChannelName(request), "3ds Max files carry none");
    }
    layout.IdIsNode = layout.Id >= 0 && layout.Id == node;
}

void ChooseStandardId(RlaLayout& layout, int auxFirst, int auxCount, const std::string& auxDescription) {
    // A depth channel, or a float or 32-bit one, holds no IDs; else the last aux channel does.
    const bool depth = auxDescription.find("depth") != std::string::npos || auxDescription.find("Depth") != std::string::npos;
    if (auxCount == 0 || depth) return;
    const RlaChannel& last = layout.Channels[static_cast<std::size_t>(auxFirst + auxCount - 1)];
    if (!last.Float && last.Bits <= 16) layout.Id = auxFirst + auxCount - 1;
}

}  // namespace

std::string RequestedChannelName(const IdChannelRequest& request) {
    switch (request.Which) {
    case IdChannelRequest::Kind::Object: return "object ID channel";
    case IdChannelRequest::Kind::Node: return "node render ID channel";
    case IdChannelRequest::Kind::Material: return "material effects ID channel";
    case IdChannelRequest::Kind::Aux: return "aux channel " + std::to_string(request.AuxIndex);
    case IdChannelRequest::Kind::Automatic: break;
    }
    return "object ID channel";
}

std::string MaxChannelLetters(const std::string& program) {
    const std::size_t colon = program.find(':');
    const std::size_t open = program.find('(', colon == std::string::npos ? 0 : colon);
    if (open == std::string::npos) return "";
    const std::size_t close = program.find(')', open);
    std::string letters;
    for (const char c : program.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1))
        if (c >= 'A' && c <= 'Z') letters += c;
    return letters;
}

namespace {

HeaderVerdict Refuse(std::string message) {
    HeaderVerdict verdict;
    verdict.Which = HeaderVerdict::Kind::Unsupported;
    verdict.Refusal = std::move(message);
    return verdict;
}

HeaderVerdict NotSupported(const std::string& what) { return Refuse("RLA layout not supported: " + what); }

}  // namespace

HeaderVerdict ReadHeader(const std::uint8_t* bytes, const IdChannelRequest& request) {
    using namespace rla_header;
    const int revision = U16(bytes, kRevision);
    const int colours = U16(bytes, kColourChannels), mattes = U16(bytes, kMatteChannels), auxes = U16(bytes, kAuxChannels);
    // The standard and 3ds Max revisions mark an RLA header; a writer that leaves the revision
    // at 0 still counts its colour channels.
    const bool rlaHeader = revision == kRevisionStandard || revision == kRevisionMax ||
                           (revision == 0 && colours >= 1 && colours <= 3);
    if (!rlaHeader) return {};

    // A bit count of 0 means 8, as other readers take it.
    const auto bits = [&](std::size_t at) { return U16(bytes, at) == 0 ? 8 : U16(bytes, at); };
    const int colourBits = bits(kColourBits), matteBits = bits(kMatteBits), auxBits = bits(kAuxBits);
    const int colourStorage = U16(bytes, kColourStorage), matteStorage = U16(bytes, kMatteStorage),
              auxStorage = U16(bytes, kAuxStorage);
    if (colours < 1 || colours > 3) return NotSupported(std::to_string(colours) + " colour channels");
    if (mattes > 1) return NotSupported(std::to_string(mattes) + " matte channels");
    if (auxes > 8) return NotSupported(std::to_string(auxes) + " aux channels");
    for (const auto& [count, depth, storage, what] :
         {std::tuple{colours, colourBits, colourStorage, "colour"}, {mattes, matteBits, matteStorage, "matte"},
          {auxes, auxBits, auxStorage, "aux"}}) {
        if (count == 0) continue;
        if (!ValidBits(depth)) return NotSupported(std::to_string(depth) + "-bit " + what);
        if (!ValidStorage(storage)) return NotSupported(std::string(what) + " storage type " + std::to_string(storage));
    }

    HeaderVerdict verdict;
    verdict.Which = HeaderVerdict::Kind::Layout;
    RlaLayout& layout = verdict.Layout;
    const std::string program = Text(bytes, kProgram, kProgramLength);
    const bool maxFile = revision == kRevisionMax || IsMaxProgram(program);
    layout.Writer = maxFile ? "3ds Max" : "standard";
    layout.FormatMark = bytes[rla::kFormatMarkOffset] == rla::kFormatMark;
    layout.Full = Window(bytes, kFullWindow);
    layout.Active = Window(bytes, kActiveWindow);
    // Windows that hold no pixels declare nothing: the six-block reading still takes such a
    // file by its format mark, whose first words it reads as sizes.
    for (const RlaWindow& window : {layout.Full, layout.Active})
        if (window.Left > window.Right || window.Bottom > window.Top) return {};

    static const char* const kColourNames[] = {"red", "green", "blue"};
    for (int c = 0; c < colours; ++c)
        layout.Channels.push_back(GroupChannel(colours == 1 ? "grey" : kColourNames[c], colourStorage, colourBits, maxFile));
    layout.Colour = colours;
    if (mattes == 1) {
        layout.Matte = static_cast<int>(layout.Channels.size());
        layout.Channels.push_back(GroupChannel("matte", matteStorage, matteBits, maxFile));
    }
    const int auxFirst = static_cast<int>(layout.Channels.size());
    for (int a = 0; a < auxes; ++a)
        layout.Channels.push_back(GroupChannel("aux" + std::to_string(a + 1), auxStorage, auxBits, maxFile));

    if (maxFile) {
        const std::string letters = MaxChannelLetters(program);
        std::string unknown;
        for (const char letter : letters)
            if (std::string(kKnownLetters).find(letter) == std::string::npos) unknown += letter;
        if (!unknown.empty()) return NotSupported("3ds Max channels this reader does not know (" + unknown + ")");
        for (const MaxChannel& extra : kMaxChannels) {
            if (letters.find(extra.Letter) == std::string::npos) continue;
            RlaChannel channel;
            channel.Name = std::string(1, extra.Letter);
            channel.Planes = extra.Planes;
            channel.OwnRecords = true;
            channel.Bits = 8 * extra.Planes;
            layout.Channels.push_back(channel);
        }
        layout.Fragments = letters.find('L') != std::string::npos;
        layout.NodeNames = letters.find('D') != std::string::npos;
        layout.RenderInfo = letters.find('P') != std::string::npos;
        layout.Straight = letters.find('A') != std::string::npos;
        ChooseMaxId(layout, request);
    } else {
        using Kind = IdChannelRequest::Kind;
        if (request.Which == Kind::Aux) {
            if (request.AuxIndex < 1 || request.AuxIndex > auxes) RaiseNoSuchChannel(RequestedChannelName(request));
            const RlaChannel& chosen = layout.Channels[static_cast<std::size_t>(auxFirst + request.AuxIndex - 1)];
            if (chosen.Float || chosen.Bits > 16) throw EInvalidImage("aux" + std::to_string(request.AuxIndex) + " holds no integer IDs");
            layout.Id = auxFirst + request.AuxIndex - 1;
        } else if (request.Which != Kind::Automatic) {
            RaiseNoSuchChannel(RequestedChannelName(request));
        } else {
            ChooseStandardId(layout, auxFirst, auxes, Text(bytes, kAuxDescription, kAuxDescriptionLength));
        }
    }
    return verdict;
}

std::string LayoutSummary(const RlaLayout& layout) {
    std::string channels;
    for (const RlaChannel& channel : layout.Channels) channels += (channels.empty() ? "" : " ") + channel.Name;
    for (const auto& [flag, letter] : {std::pair{layout.Fragments, "L"}, {layout.NodeNames, "D"}, {layout.RenderInfo, "P"},
                                       {layout.Straight, "A"}})
        if (flag) channels += std::string(" ") + letter;
    // Two colour channels are red and green; the reader makes blue 0.
    if (layout.Colour == 2) channels += ", no blue";
    const RlaChannel& colour = layout.Channels.front();
    std::string summary = layout.Writer + ", " + channels + ", " +
                          (colour.Float ? std::string("float") : std::to_string(colour.Bits) + "-bit") + " colour, ";
    if (layout.Id < 0) return summary + "no object ID channel";
    const RlaChannel& id = layout.Channels[static_cast<std::size_t>(layout.Id)];
    return summary + "IDs from " + id.Name + " (" + std::to_string(id.Bits) + "-bit)";
}

}  // namespace tessary

namespace tessary {

bool IsReadableRla(const std::uint8_t* bytes, std::size_t size) {
    return (size >= rla_header::kSize && ReadHeader(bytes).Which != HeaderVerdict::Kind::NoLayout) ||
           PassesFormatTest(bytes, size);
}

}  // namespace tessary
