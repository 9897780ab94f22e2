#include "converter.h"
#include "image_limits.h"
#include "progress.h"
#include "rla_format.h"

#include <algorithm>
#include <cstring>

namespace tessary {

static_assert(kSourceSlots == rla::kChannelBlocksPerRow);

constexpr std::int32_t kLongestPacket = 128;

[[noreturn]] static void RaiseDamaged(const std::string& what) { throw EInvalidImage("Damaged RLA file: " + what); }

void Converter::RaiseRowPastEnd() const {
    if (currentRecord_ < recordNames_.size())
        RaiseDamaged("row " + std::to_string(State.RowIndex) + ", " + recordNames_[currentRecord_] +
                     ": the record runs past the end of the file");
    RaiseDamaged("row " + std::to_string(State.RowIndex) + " runs past the end of the file");
}

void Converter::Need(std::size_t bytes) const {
    if (State.FileBuffer.Size() - State.ReadPos < bytes) RaiseRowPastEnd();
}

std::int32_t Converter::ReadLong() {
    Need(4);
    const std::uint8_t* b = State.FileBuffer.Data() + State.ReadPos;
    State.ReadPos += 4;
    return (b[1] << 16) | (b[2] << 8) | b[3];
}

std::uint32_t Converter::ReadRowOffset() {
    if (State.FileBuffer.Size() <= rla::kLargestNarrowFile) return static_cast<std::uint32_t>(ReadLong());
    Need(4);
    const std::uint8_t* b = State.FileBuffer.Data() + State.ReadPos;
    State.ReadPos += 4;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::int32_t Converter::ReadShort() {
    Need(2);
    const std::uint8_t* b = State.FileBuffer.Data() + State.ReadPos;
    State.ReadPos += 2;
    return (b[0] << 8) | b[1];
}

void Converter::ReadRowOffsets() { ReadRowTable(State.LastRow + 1, rla::kMinimumRowBytes); }

// Entry k of the table is stored row k, the bottom row first; a row needs at least a byte
// count for each of its records.
void Converter::ReadRowTable(std::int32_t rows, std::size_t minimumRowBytes) {
    ConversionState& s = State;
    s.ReadPos = rla::kRowOffsetTable;
    for (std::int32_t k = 0; k < rows; ++k) {
        const std::uint32_t offset = ReadRowOffset();
        if (offset > s.FileBuffer.Size() || s.FileBuffer.Size() - offset < minimumRowBytes)
            RaiseDamaged("row " + std::to_string(rows - 1 - k) + " starts at offset " + std::to_string(offset) +
                         ", too close to the end of the file (" + std::to_string(s.FileBuffer.Size()) + " bytes)");
        s.RowOffsets[k] = offset;
    }
}

// Run-length packets: a header h below 128 repeats one value h + 1 times, a header of 128 or
// more is followed by 256 - h literal values. The record's byte count is charged one unit per
// value byte; when it runs out before a plane is complete, a fresh count follows. A packet may
// give more pixels than the row has left: its bytes are consumed, the extra pixels dropped.
// A record of several byte planes walks them one after the other under its one count.
void Converter::DecodeRecord(std::uint8_t* const* planes, int planeCount, std::int32_t width) {
    ConversionState& s = State;
    const std::uint8_t* const b = s.FileBuffer.Data();
    const std::size_t end = s.FileBuffer.Size();

    std::int32_t budget = ReadShort();
    std::size_t pos = s.ReadPos;
    for (int plane = 0; plane < planeCount; ++plane) {
        std::uint8_t* const row = planes[plane];
        // Neighbouring runs of one value, common in flat areas, are filled in one go.
        std::int32_t fillStart = 0;
        std::int32_t fillLength = 0;
        std::uint8_t fillValue = 0;
        auto flush = [&] {
            std::memset(row + fillStart, fillValue, static_cast<std::size_t>(fillLength));
            fillLength = 0;
        };
        if (plane > 0 && budget <= 0) {
            s.ReadPos = pos;
            budget = ReadShort();
            pos = s.ReadPos;
        }
        std::int32_t column = 0;
        for (;;) {
            if (pos >= end) RaiseRowPastEnd();
            const unsigned header = b[pos++];
            if (header >= 128) {
                const std::int32_t count = static_cast<std::int32_t>(256 - header);
                if (end - pos < static_cast<std::size_t>(count)) RaiseRowPastEnd();
                const std::int32_t kept = std::min(count, width - column);
                if (fillLength > 0) flush();
                if (kept == kLongestPacket)
                    std::memcpy(row + column, b + pos, kLongestPacket);  // a fixed size compiles to a few stores
                else
                    std::memcpy(row + column, b + pos, static_cast<std::size_t>(kept));
                pos += count;
                column += count;
                budget -= count;
            } else {
                if (pos >= end) RaiseRowPastEnd();
                const std::uint8_t value = b[pos++];
                const std::int32_t count = static_cast<std::int32_t>(header) + 1;
                const std::int32_t kept = std::min(count, width - column);
                if (fillLength > 0 && value != fillValue) flush();
                if (fillLength == 0) {
                    fillStart = column;
                    fillValue = value;
                }
                fillLength += kept;
                column += count;
                budget -= 1;
            }
            if (column >= width) break;
            if (budget <= 0) {
                s.ReadPos = pos;
                budget = ReadShort();
                pos = s.ReadPos;
            }
        }
        if (fillLength > 0) flush();
    }
    s.ReadPos = pos;
}

void Converter::DecodeChannel(int slot) {
    std::uint8_t* row = State.Plane(slot) + State.RowStart;
    DecodeRecord(&row, 1, State.Width());
}

void Converter::DecodeImage() {
    ConversionState& s = State;
    recordNames_.clear();
    s.Layout.reset();
    s.Warnings.clear();
    if (s.FileBuffer.Size() >= rla_header::kSize) s.Layout = DescribeLayout(s.FileBuffer.Data(), s.IdRequest);
    if (s.Layout) {
        DecodeLayout(*s.Layout);
    } else {
        DecodeSixBlocks();
        // One byte a channel: 16 bits are v x 257, the low byte the same as the high.
        if (s.KeepLowBytes) std::memcpy(s.LowBytes.Data(), s.Plane(kRedSlot), (kMatteSlot + 1) * s.PixelCount());
    }
    // 3ds Max marks straight colour with 'A'; every other file holds it premultiplied.
    if (s.Unpremultiply && !(s.Layout && s.Layout->Straight)) UnpremultiplyColour();
}

// Straight colour from premultiplied: divided by the matte, rounded; kept where the matte is 0.
// With 16-bit values kept, in 16 bits.
void Converter::UnpremultiplyColour() {
    ConversionState& s = State;
    const std::uint8_t* matte = s.Plane(kMatteSlot);
    const std::uint8_t* matteLow = s.KeepLowBytes ? s.LowPlane(kMatteSlot) : matte;
    const unsigned full = s.KeepLowBytes ? 65535U : 255U;
    for (int slot = kRedSlot; slot <= kBlueSlot; ++slot) {
        std::uint8_t* colour = s.Plane(slot);
        std::uint8_t* low = s.KeepLowBytes ? s.LowPlane(slot) : nullptr;
        for (std::size_t p = 0; p < s.PixelCount(); ++p) {
            const unsigned m = s.KeepLowBytes ? (matte[p] << 8) | matteLow[p] : matte[p];
            if (m == 0) continue;
            const unsigned c = low ? (colour[p] << 8) | low[p] : colour[p];
            const unsigned straight = static_cast<unsigned>(std::min<std::uint64_t>(full, (std::uint64_t{c} * full + m / 2) / m));
            colour[p] = static_cast<std::uint8_t>(low ? straight >> 8 : straight);
            if (low) low[p] = static_cast<std::uint8_t>(straight);
        }
    }
}

// Files whose header declares no layout: six blocks of one byte per pixel in every row.
void Converter::DecodeSixBlocks() {
    ConversionState& s = State;
    const std::size_t fileSize = s.FileBuffer.Size();
    if (fileSize < rla::kRowOffsetTable)
        RaiseDamaged("the file has " + std::to_string(fileSize) + " bytes, less than the " +
                     std::to_string(rla::kRowOffsetTable) + "-byte header");
    s.ReadPos = rla::kLastColumnOffset;
    const std::int32_t lastColumn = ReadLong();
    const std::int32_t lastRow = ReadLong();
    const std::int64_t width = std::int64_t{lastColumn} + 1;
    const std::int64_t height = std::int64_t{lastRow} + 1;
    CheckImageSize(width, height);
    if ((fileSize - rla::kRowOffsetTable) / 4 < static_cast<std::size_t>(height))
        RaiseDamaged("the row offset table for " + std::to_string(height) + " rows runs past the end of the file");

    s.LastColumn = lastColumn;
    s.LastRow = lastRow;
    s.RowOffsets.EnsureCapacity(static_cast<std::size_t>(height));
    ReadRowOffsets();
    s.SourcePixels.EnsureCapacity(kSourceSlots * s.PixelCount());
    s.ObjectIds.EnsureCapacity(s.PixelCount());
    if (s.KeepLowBytes) s.LowBytes.EnsureCapacity((kMatteSlot + 1) * s.PixelCount());

    for (s.RowIndex = 0; s.RowIndex <= s.LastRow; ++s.RowIndex) {
        s.RowStart = static_cast<std::size_t>(width) * static_cast<std::size_t>(s.RowIndex);
        s.ReadPos = s.RowOffsets[s.LastRow - s.RowIndex];
        for (int slot = 0; slot < kSourceSlots; ++slot) DecodeChannel(slot);
        std::copy_n(s.Plane(kObjectIdSlot) + s.RowStart, width, s.ObjectIds.Data() + s.RowStart);
        // A one-row image has no rows to divide by: its only row completes the decode.
        s.ProgressStep = s.LastRow == 0 ? 100.0 : (100.0 / s.LastRow) * s.RowIndex;
        Link.SetProgressBar1(RoundProgress(s.ProgressStep));
    }
    Link.SetProgressBar1(0);
    TakeCensus();
}

// Lists the object IDs of the whole image in ascending order, and where each one lies.
void Converter::TakeCensus() {
    ConversionState& s = State;
    s.Boxes = FindObjectBoxes(s.ObjectIds.Data(), s.Width(), s.Height());
    s.IdPresent.assign(kIdCount, 0);
    s.ObjectIdList.clear();
    for (int id = 0; id < kIdCount; ++id) {
        if (s.Boxes[id].Empty()) continue;
        s.IdPresent[id] = 1;
        s.ObjectIdList.push_back(static_cast<std::uint16_t>(id));
    }
    s.LastIdIndex = static_cast<std::int32_t>(s.ObjectIdList.size()) - 1;
}

}  // namespace tessary
