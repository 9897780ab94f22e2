#pragma once

#include "cryptomatte_layers.h"
#include "frame_geometry.h"
#include "growing_array.h"
#include "layer_shares.h"
#include "object_boxes.h"
#include "rla_header.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessary {

// One decoded pixel; field k comes from the k-th channel block of its row.
struct SourcePixel {
    std::uint8_t Red, Green, Blue, Matte, Extra, ObjectId;
    bool operator==(const SourcePixel&) const = default;
};
static_assert(sizeof(SourcePixel) == 6);

// The channel blocks of a row, in file order; each fills one field of SourcePixel.
enum SourceSlot : int { kRedSlot, kGreenSlot, kBlueSlot, kMatteSlot, kExtraSlot, kObjectIdSlot, kSourceSlots };

// How a file is to be decoded: from the command line's options, or the window's defaults.
struct DecodeOptions {
    IdChannelRequest IdRequest;  // which channel holds the IDs, when the user says
    bool Unpremultiply = true;   // layers in straight colour: premultiplied colour divided by the matte
    bool KeepLowBytes = false;   // the output wants 16-bit colour and matte
    bool SplitEdges = true;        // share edge pixels between front and behind layers by 3ds Max's C and B
    bool KeepDepth = true;         // 3ds Max's Z, for the depth channel
    bool KeepMaterials = false;    // 3ds Max's material effects IDs, for material groups
    std::string Cryptomatte;    // of an OpenEXR image, the Cryptomatte to take; "" for the default
    bool LinearColour = false;  // of an OpenEXR image, colour kept in linear light
    // Only the census, for a listing: the IDs (and depth and materials, as kept) are counted
    // row by row and no pixel planes are kept.
    bool CensusOnly = false;
};

// Held pixels by object ID and material: key (ID << 8) | material.
using MaterialTally = std::unordered_map<std::uint32_t, std::uint64_t>;

// 3ds Max's extra channels that the layers and the depth channel use. Each is decoded only when
// the file has it and the options ask for it; pixels of the canvas the file does not hold are
// coverage 0, behind colour 0, depth kNoDepth and material 0.
constexpr float kNoDepth = -1e30F;  // Z where nothing is covered
struct ExtraChannels {
    GrowingArray<std::uint8_t> Coverage;   // C, W x H: the front surface's coverage, 0..255
    GrowingArray<std::uint8_t> Behind;     // B, 3 planes of W x H: red, green, blue of the colour behind it
    GrowingArray<float> Depth;             // Z, W x H as stored: negative in front of the camera
    GrowingArray<std::uint8_t> Materials;  // E, W x H: material effects ID
    bool HasEdges = false;  // coverage and behind colour, which only split edges together
    bool HasDepth = false, HasMaterials = false;
    // With HasDepth: the covered pixels' depth range; the nearest is the largest Z.
    bool AnyCovered = false;
    float Nearest = 0, Farthest = 0;
};

// What a decode leaves: the picture, its object IDs and their census. The decoded image is kept
// as one plane per channel block so that runs decode to plain fills and layer rows are built
// from contiguous bytes; in each plane row r, column c is entry r * (LastColumn + 1) + c.
struct ConversionState {
    GrowingArray<std::uint8_t> SourcePixels;  // kSourceSlots planes of W x H bytes
    GrowingArray<std::uint16_t> ObjectIds;     // W x H: the object ID of every pixel
    GrowingArray<std::uint8_t> LowBytes;       // with LowBytesKept: the low bytes of red, green, blue, matte
    bool LowBytesKept = false;
    // The layers' colour where the file's is premultiplied: red, green, blue divided by the matte,
    // beside the stored colour, which the merged image and the forced background keep showing.
    // Only rows where the matte is soft somewhere are divided; elsewhere the stored colour is
    // straight already.
    GrowingArray<std::uint8_t> StraightColour;  // with StraightKept: 3 planes of W x H
    GrowingArray<std::uint8_t> StraightLow;     // with StraightKept and LowBytesKept: their low bytes
    std::vector<std::uint8_t> StraightRows;     // with StraightKept: 1 for each row divided
    bool StraightKept = false;
    FrameGeometry Frame;                       // the canvas and the pixels the file holds on it
    ObjectBoxes Boxes;                         // from the census: the box around each ID's pixels
    std::vector<std::uint8_t> IdPresent;       // from the census: 1 for each ID that occurs
    std::vector<std::uint16_t> ObjectIdList;   // the IDs that occur, ascending
    LayerShares Shares;                        // pixels that layers hold other than by the ID plane
    // With CensusOnly, in place of the planes: the held pixels of each ID, and by material.
    bool CensusOnly = false;
    std::vector<std::uint64_t> PixelCounts;
    MaterialTally MaterialCounts;
    std::int32_t LastColumn = 0;
    std::int32_t LastRow = 0;
    std::int32_t LastIdIndex = 0;

    ExtraChannels Extras;

    std::optional<RlaLayout> Layout;    // what the header declared; nothing for six one-byte blocks
    std::vector<std::string> NodeNames; // by node render ID, from a 3ds Max name table
    std::optional<CryptomatteSummary> Cryptomatte;  // for an OpenEXR image
    std::vector<std::string> Warnings;  // about the last file decoded, for the command line

    bool LinearLight() const { return Cryptomatte && Cryptomatte->LinearColour; }
    std::int32_t Width() const { return LastColumn + 1; }
    std::int32_t Height() const { return LastRow + 1; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()); }
    std::int32_t LayerCount() const { return LastIdIndex + 1; }

    std::uint8_t* Plane(int slot) { return SourcePixels.Data() + slot * PixelCount(); }
    const std::uint8_t* Plane(int slot) const { return SourcePixels.Data() + slot * PixelCount(); }
    const std::uint8_t* PlaneRow(int slot, std::int32_t row) const {
        return Plane(slot) + static_cast<std::size_t>(row) * static_cast<std::size_t>(Width());
    }
    // The low bytes of a colour or matte plane's row; its 16-bit value is (high << 8) | low.
    std::uint8_t* LowPlane(int slot) { return LowBytes.Data() + slot * PixelCount(); }
    const std::uint8_t* LowRow(int slot, std::int32_t row) const {
        return LowBytes.Data() + slot * PixelCount() + static_cast<std::size_t>(row) * static_cast<std::size_t>(Width());
    }
    // The colour a layer shows, slot red, green or blue: straight where it was divided.
    const std::uint8_t* LayerColourRow(int slot, std::int32_t row) const {
        return StraightRow(row) ? StraightColour.Data() + slot * PixelCount() + RowOffset(row) : PlaneRow(slot, row);
    }
    const std::uint8_t* LayerColourLowRow(int slot, std::int32_t row) const {
        return StraightRow(row) ? StraightLow.Data() + slot * PixelCount() + RowOffset(row) : LowRow(slot, row);
    }
    bool StraightRow(std::int32_t row) const { return StraightKept && StraightRows[static_cast<std::size_t>(row)]; }
    std::size_t RowOffset(std::int32_t row) const { return static_cast<std::size_t>(row) * static_cast<std::size_t>(Width()); }
    const std::uint16_t* IdRow(std::int32_t row) const {
        return ObjectIds.Data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(Width());
    }
    SourcePixel PixelAt(std::size_t index) const {
        const std::size_t n = PixelCount();
        const std::uint8_t* p = SourcePixels.Data() + index;
        return {p[0], p[n], p[2 * n], p[3 * n], p[4 * n], p[5 * n]};
    }
};

}  // namespace tessary
