#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessary {

// The three fixed blocks that open every PSD file written here, with the offsets of the fields
// that depend on the image. Everything else in them is the same in every file.
namespace psd {
constexpr std::size_t kHeaderBlockSize = 120;
constexpr std::size_t kFirstLayerBlockSize = 146;
constexpr std::size_t kLayerRecordSize = 118;

// PsdHeaderBlock: file header, colour-mode data, image resources up to resource 0x0402's size.
constexpr std::size_t kVersionField = 4;                // 16-bit: 1, or 2 for the large document
constexpr std::size_t kHeightField = 14;                // 32-bit
constexpr std::size_t kWidthField = 18;                 // 32-bit
constexpr std::size_t kDepthField = 22;                 // 16-bit: bits per channel
constexpr std::size_t kChannelsField = 12;             // 16-bit: channels of the merged image
constexpr std::size_t kResourceSectionLength = 30;      // 32-bit
constexpr std::size_t kTargetLayerField = 106;          // 16-bit: resource 0x0400's layer, 0 the lowest
constexpr std::size_t kLayerGroupDataSize = 116;        // 32-bit

// PsdFirstLayerBlock: resource 0x03EE, the layer-and-mask lengths and the first layer record.
// The resource tail goes between the first two.
constexpr std::size_t kAlphaNamesLength = 8;            // 32-bit: resource 0x03EE's data length
constexpr std::size_t kAlphaNames = 12;                 // its data: Pascal names, the first "alpha"
constexpr std::size_t kLayerMaskSectionLength = 18;     // 32-bit
constexpr std::size_t kLayerInfoLength = 22;            // 32-bit
constexpr std::size_t kLayerCountField = 26;            // 16-bit
constexpr std::size_t kFirstLayerRecord = 28;

// A layer record, at 0 in PsdObjectLayerBlock and at kFirstLayerRecord in PsdFirstLayerBlock.
constexpr std::size_t kRecordTop = 0;                   // 32-bit
constexpr std::size_t kRecordLeft = 4;                  // 32-bit
constexpr std::size_t kRecordBottom = 8;                // 32-bit
constexpr std::size_t kRecordRight = 12;                // 32-bit
constexpr std::array<std::size_t, 4> kRecordChannelLengths{20, 26, 32, 38};  // 32-bit each
constexpr std::size_t kRecordBlendMode = 46;            // four letters
constexpr std::size_t kRecordFlags = 52;
constexpr std::uint8_t kHiddenFlag = 0x02;
constexpr std::size_t kRecordNameLength = 106;          // the length byte of the name "Object" + digits
constexpr std::size_t kRecordNameDigits = 113;          // four ASCII digits, a fifth in the padding byte

// The layer-and-mask section closes, after the layer info, with the global layer mask info: its
// length, 0 for none. Strict readers fail without it.
constexpr std::array<std::uint8_t, 4> kNoGlobalLayerMask{};
}  // namespace psd

// The two document formats. The large document (PSB) holds canvases past kMaxPsdSide and files
// past kPsdFileLimit: the same structure, with version 2, the layer-and-mask section's, the
// layer info's and each layer channel's length in 8 bytes where a PSD has 4, and each row's byte
// count in 4 bytes where a PSD has 2.
enum class DocumentFormat { Psd, Psb };
struct FormatFields {
    std::uint16_t Version;
    std::size_t LengthBytes;    // of the section, the layer info and each layer channel
    std::size_t RowCountBytes;  // of each compressed row
};
constexpr FormatFields FieldsOf(DocumentFormat format) {
    return format == DocumentFormat::Psb ? FormatFields{2, 8, 4} : FormatFields{1, 4, 2};
}
// The widest and tallest canvas of each format.
constexpr std::int32_t kMaxPsdSide = 30000;
constexpr std::int32_t kMaxPsbSide = 300000;
// How far a PSB's layer record is longer than the PSD's: 4 bytes more for each channel length.
constexpr std::size_t kPsbRecordGrowth = 4 * 4;

// The layer-and-mask section's length after its length field, for a layer info of
// `layerInfoLength` bytes after its own length field.
constexpr std::uint64_t LayerSectionLength(std::uint64_t layerInfoLength, DocumentFormat format = DocumentFormat::Psd) {
    return FieldsOf(format).LengthBytes + layerInfoLength + psd::kNoGlobalLayerMask.size();
}
// The length of a layer info of `contentLength` bytes filled with zeros to a multiple of 4: the
// format asks for 2, and some readers (@webtoon/psd) fail on less than 4.
constexpr std::uint64_t PaddedLayerInfoLength(std::uint64_t contentLength) { return (contentLength + 3) / 4 * 4; }
// What closes the layer-and-mask section after a layer info of `contentLength` bytes: the zeros
// that fill it, then the global layer mask info.
std::span<const std::uint8_t> LayerSectionClosing(std::uint64_t contentLength);

// Bytes of one encoded channel row: 64-byte literal packets of 65 bytes, then a shorter tail.
std::uint32_t EncodedRowLength(std::int32_t width);
// Bytes of one layer channel: compression word, the rows' byte counts, the encoded rows.
std::uint64_t ChannelDataLength(std::int32_t width, std::int32_t height, DocumentFormat format = DocumentFormat::Psd);
// Sets a row's byte count in the format's width.
void PutRowCount(std::uint8_t* at, std::uint32_t count, DocumentFormat format);
// Adobe documents 2 GB as the largest PSD file; readers that take its lengths as signed 32-bit
// numbers fail past it.
constexpr std::uint64_t kPsdFileLimit = std::uint64_t{1} << 31;
// Refuses (EInvalidImage) a file of `size` bytes that reaches kPsdFileLimit, saying how many of
// its layers would fit.
void CheckFileSize(std::int32_t width, std::int32_t height, std::int32_t layers, std::uint64_t size, std::uint64_t layersThatFit);
// A PSD holds at most this many layers in practice: its count field stops at 32,767, and
// Photoshop at 8,000.
constexpr std::int32_t kMaxLayers = 8000;
// Refuses (EInvalidImage) an image of more object IDs than a PSD holds layers.
void CheckLayerCount(std::int32_t layers);

// Where a layer's pixels lie on the canvas: rows top to bottom - 1, columns left to right - 1.
struct LayerBounds {
    std::int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
};

// Sets the layer-and-mask section's length and the layer info's, the two fields from `lengths` on.
void PatchLayerSectionLengths(std::uint8_t* lengths, std::uint64_t layerInfoLength, DocumentFormat format = DocumentFormat::Psd);

// Sets the bounds and the four channel lengths of a layer record in `format`.
void PatchLayerRecord(std::uint8_t* record, const LayerBounds& bounds, const std::array<std::uint64_t, 4>& channelLengths,
                      DocumentFormat format = DocumentFormat::Psd);
// A PSD layer record of `size` bytes as `format` has it: for a PSB, each channel's length field
// grown to 8 bytes, its value kept.
std::vector<std::uint8_t> RecordInFormat(const std::uint8_t* record, std::size_t size, DocumentFormat format);

// A layer record for a name that the fixed records cannot carry (a 3ds Max node's name): the
// name in the record in Windows-1252 (`_` for each character outside it, at most 255 bytes),
// and whole in a Unicode name block after it, so that long or non-ASCII names survive. Its
// bounds and channel lengths are patched like any record.
// `moreBlocks` are tagged blocks that follow the Unicode name.
std::vector<std::uint8_t> NamedLayerRecord(const std::string& name, std::span<const std::uint8_t> moreBlocks = {});

// A layer group is, from bottom to top, a hidden divider that opens it, its layers, and its
// folder, which carries the group's name and passes its layers' blending through. Neither has
// pixels: each channel is an empty raw channel of kEmptyChannelLength bytes.
enum class GroupRecordKind { Divider, Folder };
std::vector<std::uint8_t> GroupRecord(GroupRecordKind kind, const std::string& name = {});
constexpr std::uint32_t kEmptyChannelLength = 2;  // the compression word alone

// What the blocks hold beyond their fixed content.
struct DocumentShape {
    std::int32_t Width = 0, Height = 0;
    std::int32_t Records = 0;   // layer records, those of layer groups included
    int SampleBytes = 1;        // 1 for 8 bits per channel, 2 for 16
    bool DepthChannel = false;  // a channel named "Depth" after the merged image's four
    bool LinearLight = false;   // the colour is linear sRGB, not sRGB
    std::int32_t TargetLayer = 0;  // the record that is the document's target layer
    DocumentFormat Format = DocumentFormat::Psd;
};

struct PsdBlocks {
    PsdBlocks();

    // Sets every image-dependent field, and the resource tail. `layerInfoLength` is the layer
    // info's length after its length field. The two fixed records get the canvas as bounds and
    // full-canvas channel lengths.
    void PatchBlocks(const DocumentShape& shape, std::uint64_t layerInfoLength);
    // The file from the header to the layer count, with the layer group IDs (all 0) and the
    // resource tail in their places: what precedes the first layer record, in the format of the
    // last PatchBlocks. Its last fields are the section's and the layer info's lengths, then the
    // layer count.
    std::vector<std::uint8_t> OpeningBytes() const;
    std::size_t OpeningSize() const;
    // Names the object layer record "Object" followed by `id` in at least four digits
    // (Object0009, Object65535); a fifth digit takes the name's padding byte.
    void SetLayerNameDigits(int id);

    std::array<std::uint8_t, psd::kHeaderBlockSize> PsdHeaderBlock{};
    std::array<std::uint8_t, psd::kFirstLayerBlockSize> PsdFirstLayerBlock{};
    std::array<std::uint8_t, psd::kLayerRecordSize> PsdObjectLayerBlock{};
    // What follows 0x03EE's first name: with a depth channel its name "Depth", the Unicode names
    // (0x0415) and the channels' identifiers (0x041D); then the sRGB profile (0x040F). The first
    // name, "alpha", is the merged image's transparency's: readers that take the names in order
    // (GIMP) give the next to the depth channel.
    std::vector<std::uint8_t> ResourceTail;

private:
    std::int32_t records_ = 0;
    std::vector<std::uint8_t> sectionLengths_ = std::vector<std::uint8_t>(8);  // in the format's width
};

}  // namespace tessary
