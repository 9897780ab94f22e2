#pragma once

#include "frame_geometry.h"
#include "rla_header.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

// The rows a record's byte planes decode into while one file row is read. The first four are
// the image's own red, green, blue and matte rows when the data window's columns all lie on the
// canvas (8-bit values then land in place), and in files of six one-byte records the extra and
// object ID rows too; the spare rows take everything else: deeper bytes, floats, ID bytes, and
// every plane of a row that must be cropped.
enum RowBuffer : std::uint8_t { kRedRow, kGreenRow, kBlueRow, kMatteRow, kExtraRow, kObjectIdRow, kFirstSpareRow };

// What one row of the file looks like to the walker: where each byte plane goes, and the image
// rows (at the first held column) that the values reach.
struct RowView {
    std::vector<std::uint8_t*> Bytes;                // by RowBuffer: decoded planes, from the data window's first column
    std::array<std::uint8_t*, 4> High{};             // red, green, blue, matte: high bytes
    std::array<std::uint8_t*, 4> Low{};              // their low bytes, or null when not kept
    std::uint16_t* Ids = nullptr;
    // 3ds Max's extra channels that are kept, or null: coverage, behind red, green, blue,
    // depth, material.
    std::uint8_t* Coverage = nullptr;
    std::array<std::uint8_t*, 3> Behind{};
    float* Depth = nullptr;
    std::uint8_t* Materials = nullptr;
    std::int32_t Skip = 0;   // data columns left of the canvas
    std::int32_t Count = 0;  // held columns
};

// One record of a row: run-length planes under one length, raw floats, or nothing kept (the
// walker steps over it by its length).
struct RecordStep {
    enum class Kind : std::uint8_t { RunLength, Floats, Skip } How = Kind::Skip;
    std::uint8_t Planes = 1;
    std::array<std::uint8_t, 4> Into{};  // the RowBuffer of each plane, most significant first
};

// After a row's records: one value reaching the image in 8 and 16 bits.
struct ValueStep {
    void (*Run)(const RowView& row, const ValueStep& step) = nullptr;
    std::array<std::uint8_t, 4> From{};  // RowBuffers of the stored bytes, most significant first
    std::uint8_t Slot = 0;               // the image row it writes: red, green, blue or matte
};

// How the rows of one layout are read, made once per file: every record, then every value.
struct ChannelPlan {
    std::vector<RecordStep> Records;
    std::vector<std::string> RecordNames;  // for messages: "red", "object ID high byte"
    std::vector<ValueStep> Values;
    std::uint8_t RowBuffers = kFirstSpareRow;  // spare rows needed, and the four image rows
    bool InPlace = false;                  // 8-bit colour and matte decode straight into the image
    // Three colours, a matte and two one-byte records more (two aux channels, or 3ds Max's object
    // ID) in a file with the format mark: the rows the six-block reading was made for, read by
    // its rules. Their byte counts
    // are budgets that may be followed by fresh counts, and a record ends with the packet that
    // completes its row.
    bool SixBlockRules = false;
    bool Deep = false;                     // some colour or matte value is deeper than 8 bits
};

// What a plan decodes beside the IDs: colour and matte (not for a census), and which of 3ds Max's
// extra channels.
struct ExtraChannelRequest {
    bool Picture = true;     // colour and matte
    bool Matte = false;      // the matte alone, without the colour (a census of the layers' depths)
    bool Edges = false;      // C and B
    bool Depth = false;      // Z
    bool Materials = false;  // E
};

ChannelPlan MakeChannelPlan(const RlaLayout& layout, const FrameGeometry& frame, const ExtraChannelRequest& extras = {});

}  // namespace tessary
