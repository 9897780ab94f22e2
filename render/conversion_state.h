#pragma once

#include "frame_geometry.h"
#include "growing_array.h"
#include "layer_shares.h"
#include "object_boxes.h"
#include "straight_pixels.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessary {

// The planes of the picture: colour, and the matte, its coverage of each pixel.
enum PictureSlot : int { kRedSlot, kGreenSlot, kBlueSlot, kMatteSlot, kPictureSlots };

// How the object layers stack: by the order the reader gives (RLA: by ID, the lowest at the
// bottom; Cryptomatte: by coverage), or by depth (the nearest on top).
enum class LayerOrder { Id, Depth };

// Held pixels by layer ID and material: key (ID << 8) | material.
using MaterialTally = std::unordered_map<std::uint32_t, std::uint64_t>;

// What a census-only decode (a listing) counts in place of the planes: the held pixels of each
// layer ID, and by material where materials are kept.
struct PixelCensus {
    std::vector<std::uint64_t> Pixels;
    MaterialTally Materials;
};

// Per-pixel channels beside the picture that some renders carry: depth for the depth channel,
// material IDs for material groups. Each is kept only when the file has it and the options ask
// for it; pixels of the canvas the file does not hold have depth kNoDepth and material 0.
constexpr float kNoDepth = -1e30F;  // Z where nothing is covered
struct ExtraChannels {
    GrowingArray<float> Depth;             // Z, W x H as stored: negative in front of the camera
    GrowingArray<std::uint8_t> Materials;  // W x H: material effects ID
    bool HasDepth = false, HasMaterials = false;
    // With HasDepth: the covered pixels' depth range; the nearest is the largest Z.
    bool AnyCovered = false;
    float Nearest = 0, Farthest = 0;
};

// A decoded render, as every reader leaves it and every writer reads it: the picture, which
// layer holds each pixel and how much of it, and the census of the layers. In each plane row r,
// column c is entry r * (LastColumn + 1) + c.
//
// A pixel that one layer holds whole has its layer ID in Ids and the matte as its
// coverage; a pixel that several layers hold (a split edge, several Cryptomatte IDs) is in
// Shares, one part per layer with its coverage and straight colour. Layers stack in the order of
// ObjectIdList, the bottom first (OrderLayers).
struct ConversionState {
    // The picture, premultiplied, as the file means it: kPictureSlots planes of W x H bytes, and
    // with LowBytesKept their low bytes (a 16-bit value is (high << 8) | low).
    GrowingArray<std::uint8_t> Picture;
    GrowingArray<std::uint8_t> LowBytes;
    bool LowBytesKept = false;
    IdRuns Ids;                                // the layer ID that holds each pixel whole
    // The layers' straight colour where it differs from the picture (edges under a soft matte).
    // Without StraightKept the layers show the picture's colour as it is.
    StraightPixels Straight;
    bool StraightKept = false;
    bool LinearColour = false;                  // the colour is linear light, not sRGB
    FrameGeometry Frame;                       // the canvas and the pixels the file holds on it
    ObjectBoxes Boxes;                         // from the census: the box around each ID's pixels
    std::vector<std::uint8_t> IdPresent;       // from the census: 1 for each ID that occurs
    std::vector<std::uint16_t> ObjectIdList;   // the IDs that occur, in the order their layers stack
    std::vector<std::string> LayerNames;       // the name of each layer, in the order of ObjectIdList
    // Where known, the depth of each layer: Z as 3ds Max gives it, negative in front of the camera
    // (an OpenEXR depth channel's distances negated), so the nearest is the largest; NaN for none.
    std::vector<float> LayerDepths;
    LayerOrder Order = LayerOrder::Id;         // how ObjectIdList came to be in its order
    LayerShares Shares;                        // pixels that several layers hold
    // Layer 0 is object 0, whose layer the option can make the opaque background; a Cryptomatte's
    // layer 0 is what no ID covers.
    bool HasObjectZero = false;
    std::optional<PixelCensus> Census;          // after a census-only decode, in place of the planes
    std::int32_t LastColumn = 0;
    std::int32_t LastRow = 0;
    std::int32_t LastIdIndex = 0;

    ExtraChannels Extras;
    std::vector<std::string> Warnings;  // about the last file decoded, for the command line

    // Forgets what the last decode left (keeping the stores' room), as every decode begins.
    void BeginDecode(bool censusOnly);

    std::int32_t Width() const { return LastColumn + 1; }
    std::int32_t Height() const { return LastRow + 1; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()); }
    std::int32_t LayerCount() const { return LastIdIndex + 1; }

    std::uint8_t* Plane(int slot) { return Picture.Data() + slot * PixelCount(); }
    const std::uint8_t* Plane(int slot) const { return Picture.Data() + slot * PixelCount(); }
    const std::uint8_t* PlaneRow(int slot, std::int32_t row) const { return Plane(slot) + RowOffset(row); }
    // The low bytes of a colour or matte plane's row.
    std::uint8_t* LowPlane(int slot) { return LowBytes.Data() + slot * PixelCount(); }
    const std::uint8_t* LowRow(int slot, std::int32_t row) const { return LowBytes.Data() + slot * PixelCount() + RowOffset(row); }
    // One picture value in 16 bits: 8-bit values are v x 257.
    std::uint16_t Value16(int slot, std::size_t index) const {
        const std::uint8_t high = Plane(slot)[index];
        return static_cast<std::uint16_t>(LowBytesKept ? (high << 8) | LowBytes[slot * PixelCount() + index] : high * 257);
    }
    std::size_t RowOffset(std::int32_t row) const { return static_cast<std::size_t>(row) * static_cast<std::size_t>(Width()); }
};

}  // namespace tessary
