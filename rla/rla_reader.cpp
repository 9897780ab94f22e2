#include "rla_reader.h"

#include "id_channel_choice.h"

#include "converter.h"
#include "edge_split.h"
#include "image_limits.h"
#include "progress.h"
#include "rla_format.h"
#include "run_length.h"
#include "straight_colour.h"
#include "material_groups.h"
#include "rla_layer_names.h"

#include <algorithm>
#include <cstring>

namespace tessary {

static_assert(kFirstSpareRow == rla::kChannelBlocksPerRow);
static_assert(static_cast<int>(kPictureSlots) == static_cast<int>(kExtraRow));

void DecodeImage(Converter& converter, const RlaOptions& options, RlaSource* source) {
    RlaSource description;
    RlaSource& found = source ? *source : description;
    const IdChannelChoice choice = ChooseIdChannel(converter.FileBuffer, options);
    RlaOptions chosen = options;
    chosen.IdRequest = choice.Request;
    RlaReader(converter.FileBuffer, chosen, converter.Link, converter.State, found).DecodeImage();
    found.IdChoice = choice.Why;
}

void RlaReader::RaiseRowPastEnd() const {
    if (currentRecord_ < recordNames_.size())
        RaiseDamaged("row " + std::to_string(RowIndex) + ", " + recordNames_[currentRecord_] +
                     ": the record runs past the end of the file");
    RaiseDamaged("row " + std::to_string(RowIndex) + " runs past the end of the file");
}

void RlaReader::RaisePacketsPastRecord() const {
    RaiseDamaged("row " + std::to_string(RowIndex) + ", " + recordNames_[currentRecord_] +
                 ": its packets run past the record's stated length");
}

void RlaReader::Need(std::size_t bytes) const {
    if (file_.Size() - ReadPos < bytes) RaiseRowPastEnd();
}

std::int32_t RlaReader::ReadLong() {
    Need(4);
    const std::uint8_t* b = file_.Data() + ReadPos;
    ReadPos += 4;
    return (b[1] << 16) | (b[2] << 8) | b[3];
}

// Row offsets keep 24 bits, except in files too large for 24 bits to address.
std::uint32_t RlaReader::ReadRowOffset() {
    if (file_.Size() <= rla::kLargestNarrowFile) return static_cast<std::uint32_t>(ReadLong());
    Need(4);
    const std::uint8_t* b = file_.Data() + ReadPos;
    ReadPos += 4;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::int32_t RlaReader::ReadShort() {
    Need(2);
    const std::uint8_t* b = file_.Data() + ReadPos;
    ReadPos += 2;
    return (b[0] << 8) | b[1];
}

void RlaReader::ReadRowOffsets() { ReadRowTable(image_.LastRow + 1, rla::kMinimumRowBytes); }

// Entry k of the table is stored row k, the bottom row first; a row needs at least a byte
// count for each of its records.
void RlaReader::ReadRowTable(std::int32_t rows, std::size_t minimumRowBytes) {
    rowOffsets_.EnsureCapacity(static_cast<std::size_t>(rows));
    ReadPos = rla::kRowOffsetTable;
    for (std::int32_t k = 0; k < rows; ++k) {
        const std::uint32_t offset = ReadRowOffset();
        if (offset > file_.Size() || file_.Size() - offset < minimumRowBytes)
            RaiseDamaged("row " + std::to_string(rows - 1 - k) + " starts at offset " + std::to_string(offset) +
                         ", too close to the end of the file (" + std::to_string(file_.Size()) + " bytes)");
        rowOffsets_[k] = offset;
    }
}

std::uint8_t* RlaReader::BlockRow(int block) {
    return blockRows_.Data() + static_cast<std::size_t>(block - kExtraRow) * static_cast<std::size_t>(image_.Width());
}

void RlaReader::DecodeChannel(int slot) {
    DecodeCountedRecord(slot < kPictureSlots ? image_.Plane(slot) + RowStart : BlockRow(slot), image_.Width());
}

void RlaReader::DecodeCountedRecord(std::uint8_t* row, std::int32_t width) {
    const FreshCounts counts{file_.Data(), file_.Size(), ReadShort()};
    const std::size_t end = DecodePackets(file_.Data(), ReadPos, file_.Size(), row, width, counts);
    if (end == kPacketsOverrun) RaiseRowPastEnd();
    ReadPos = end;
}

// After each row: 0 after the first, 100 after the last. A one-row image has no rows to divide
// by: its only row completes the decode.
void RlaReader::ShowRowProgress(std::int32_t rows) {
    const double step = rows == 1 ? 100.0 : (100.0 / (rows - 1)) * RowIndex;
    link_.ShowStepProgress(RoundProgress(step));
}

void RlaReader::DecodeImage() {
    ConversionState& s = image_;
    recordNames_.clear();
    source_ = {};
    s.BeginDecode(options_.CensusOnly);
    s.HasObjectZero = true;
    if (s.Census) s.Census->Pixels.assign(kIdCount, 0);
    HeaderVerdict verdict;
    if (file_.Size() >= rla_header::kSize) verdict = ReadHeader(file_.Data(), options_.IdRequest);
    switch (verdict.Which) {
    case HeaderVerdict::Kind::Unsupported: throw EInvalidImage(verdict.Refusal);
    case HeaderVerdict::Kind::Layout:
        source_.Layout = verdict.Layout;
        DecodeLayout(*source_.Layout);
        break;
    case HeaderVerdict::Kind::NoLayout:
        // Such a file's sixth block is its object ID; it has no other ID channel to choose.
        using Kind = IdChannelRequest::Kind;
        if (options_.IdRequest.Which != Kind::Automatic && options_.IdRequest.Which != Kind::Object)
            throw EInvalidImage("the file has no " + RequestedChannelName(options_.IdRequest) +
                                " (its header declares no channel layout)");
        DecodeSixBlocks();
        break;
    }
    link_.ShowStepProgress(0);
    TakeCensus();
    const bool nodes = source_.Layout && source_.Layout->IdIsNode;
    s.LayerNames = RlaLayerNames(s.ObjectIdList, nodes, nodeNames_);
    const bool hasZ = s.Extras.HasDepth;
    if (options_.Order == LayerOrder::Depth && !hasZ)
        throw EInvalidImage("--order=depth needs the depth of each pixel (3ds Max's Z channel), which the file does not have");
    if (s.Census) {
        if (hasZ) s.LayerDepths = depthTally_.Medians(s.ObjectIdList);
        if (options_.Order == LayerOrder::Depth) OrderLayers(s, options_.Order, options_.ObjectZeroLowest);
        return;
    }
    // 3ds Max marks straight colour with 'A'; every other file holds it premultiplied.
    if (options_.Unpremultiply)
        SeparateStraightColour(s, source_.Layout && source_.Layout->Straight ? ColourStorage::Straight : ColourStorage::Premultiplied);
    if (source_.EdgesSplit) FindSplitEdges(s, edges_);
    edges_ = {};
    if (options_.Order == LayerOrder::Depth) s.LayerDepths = LayerDepthsOf(s);
    OrderLayers(s, options_.Order, options_.ObjectZeroLowest);
    // Z decoded only to split edges makes no depth channel.
    if (!options_.KeepDepth) s.Extras.HasDepth = false;
    if (s.Extras.HasDepth) WidenDepthRange(s.Extras, s.Extras.Depth.Data(), s.PixelCount());
}

// A census-only decode counts each held row as it is read: its IDs, and its depth and
// materials where they are kept.
void RlaReader::TallyRow(const RowView& row) {
    ConversionState& s = image_;
    const auto count = static_cast<std::size_t>(row.Count);
    // A run of one ID at a time: one counter incremented per pixel would wait on itself. Runs are
    // followed 16 pixels at a time, a comparison the compiler makes one vector instruction.
    constexpr std::size_t kStride = 16;
    const std::uint16_t* ids = row.Ids;
    for (std::size_t x = 0; x < count;) {
        const std::uint16_t id = ids[x];
        std::size_t end = x + 1;
        for (; end + kStride <= count; end += kStride) {
            unsigned same = 1;
            for (std::size_t k = 0; k < kStride; ++k) same &= ids[end + k] == id;
            if (!same) break;
        }
        while (end < count && ids[end] == id) ++end;
        s.Census->Pixels[id] += end - x;
        x = end;
    }
    if (row.Depth) WidenDepthRange(s.Extras, row.Depth, count);
    if (row.Depth) depthTally_.AddRow(row.Ids, row.High[kMatteSlot], nullptr, row.Depth, count);
    if (row.Materials) TallyMaterialRow(row.Ids, row.Materials, count, s.Census->Materials);
}

// Files whose header declares no layout: six blocks of one byte per pixel in every row.
void RlaReader::DecodeSixBlocks() {
    ConversionState& s = image_;
    const std::size_t fileSize = file_.Size();
    if (fileSize < rla::kRowOffsetTable)
        RaiseDamaged("the file has " + std::to_string(fileSize) + " bytes, less than the " +
                     std::to_string(rla::kRowOffsetTable) + "-byte header");
    ReadPos = rla::kLastColumnOffset;
    const std::int32_t lastColumn = ReadLong();
    const std::int32_t lastRow = ReadLong();
    const std::int64_t width = std::int64_t{lastColumn} + 1;
    const std::int64_t height = std::int64_t{lastRow} + 1;
    CheckImageSize(width, height);
    if ((fileSize - rla::kRowOffsetTable) / 4 < static_cast<std::size_t>(height))
        RaiseDamaged("the row offset table for " + std::to_string(height) + " rows runs past the end of the file");

    s.LastColumn = lastColumn;
    s.LastRow = lastRow;
    s.Frame.Canvas = s.Frame.Data = {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    ReadRowOffsets();
    if (s.Census) return CountSixBlocks();
    s.Picture.EnsureCapacity(kPictureSlots * s.PixelCount());
    s.Ids.Begin(s.Width(), s.Height(), 0);
    idRow_.resize(static_cast<std::size_t>(width));
    blockRows_.EnsureCapacity((kFirstSpareRow - kExtraRow) * static_cast<std::size_t>(width));
    s.LowBytesKept = options_.KeepLowBytes;
    if (s.LowBytesKept) s.LowBytes.EnsureCapacity((kMatteSlot + 1) * s.PixelCount());

    for (RowIndex = 0; RowIndex <= s.LastRow; ++RowIndex) {
        RowStart = static_cast<std::size_t>(width) * static_cast<std::size_t>(RowIndex);
        ReadPos = rowOffsets_[s.LastRow - RowIndex];
        for (int slot = 0; slot < kFirstSpareRow; ++slot) DecodeChannel(slot);
        std::copy_n(BlockRow(kObjectIdRow), width, idRow_.data());
        s.Ids.SetRow(RowIndex, idRow_.data());
        ShowRowProgress(s.LastRow + 1);
    }
    s.Ids.End();
    // One byte a channel: 16 bits are v x 257, the low byte the same as the high.
    if (s.LowBytesKept) std::memcpy(s.LowBytes.Data(), s.Plane(kRedSlot), (kMatteSlot + 1) * s.PixelCount());
}

// The six blocks of each row into spare rows, and the sixth, the IDs, counted.
void RlaReader::CountSixBlocks() {
    const ConversionState& s = image_;
    const auto width = static_cast<std::size_t>(s.Width());
    spareRows_.EnsureCapacity(kFirstSpareRow * width);
    censusIds_.EnsureCapacity(width);
    RowView row;
    row.Ids = censusIds_.Data();
    row.Count = s.Width();
    for (RowIndex = 0; RowIndex <= s.LastRow; ++RowIndex) {
        ReadPos = rowOffsets_[s.LastRow - RowIndex];
        for (int slot = 0; slot < kFirstSpareRow; ++slot) DecodeCountedRecord(spareRows_.Data() + slot * width, s.Width());
        std::copy_n(spareRows_.Data() + kObjectIdRow * width, width, row.Ids);
        TallyRow(row);
        ShowRowProgress(s.LastRow + 1);
    }
}

// Lists the object IDs of the pixels the file holds in ascending order, and where each lies. A
// file that holds no pixel of its frame still gives one layer, empty.
void RlaReader::TakeCensus() {
    ConversionState& s = image_;
    if (!s.Census) s.Boxes = FindObjectBoxes(s.Ids, s.Frame.Held());
    s.IdPresent.assign(kIdCount, 0);
    s.ObjectIdList.clear();
    for (int id = 0; id < kIdCount; ++id) {
        if (s.Census ? s.Census->Pixels[id] == 0 : s.Boxes[static_cast<std::uint16_t>(id)].Empty()) continue;
        s.IdPresent[id] = 1;
        s.ObjectIdList.push_back(static_cast<std::uint16_t>(id));
    }
    if (s.ObjectIdList.empty()) {
        s.IdPresent[0] = 1;
        s.ObjectIdList.push_back(0);
    }
    s.LastIdIndex = static_cast<std::int32_t>(s.ObjectIdList.size()) - 1;
}

}  // namespace tessary
