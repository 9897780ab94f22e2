#pragma once

#include "conversion_state.h"

namespace tessary {

// Where a pixel's object ID comes from, when the user names it (--id-channel).
struct IdChannelRequest {
    enum class Kind { Automatic, Object, Node, Material, Aux } Which = Kind::Automatic;
    int AuxIndex = 0;  // with Aux: 1 for the first aux channel
};

// What the user asks of an RLA or RPF decode, from the command line's options or the window's
// defaults.
struct RlaOptions {
    IdChannelRequest IdRequest;  // which channel holds the IDs, when the user says
    bool Unpremultiply = true;   // layers in straight colour: premultiplied colour divided by the matte
    bool KeepLowBytes = false;   // the output wants 16-bit colour and matte
    bool SplitEdges = true;      // share edge pixels between front and behind layers by 3ds Max's C and B
    bool KeepDepth = true;       // 3ds Max's Z, for the depth channel
    bool KeepMaterials = false;  // 3ds Max's material effects IDs, for material groups
    LayerOrder Order = LayerOrder::Id;  // how the layers stack
    bool ObjectZeroLowest = false;      // with the depth order: object 0's layer stays at the bottom (-b)
    // Only the census, for a listing: the IDs (and depth and materials, as kept) are counted
    // row by row and no pixel planes are kept.
    bool CensusOnly = false;
};

}  // namespace tessary
