#include "image_limits.h"
#include "node_names.h"
#include "rla_format.h"
#include "rla_reader.h"
#include "run_length.h"

#include <algorithm>
#include <cstring>

namespace tessary {

namespace {

// The full window is the canvas; the active window is where the file's pixels land on it.
// Columns go by the left edges. Rows go by the bottom edges, counted downwards from the first
// row: the data window's first row lies Full.Bottom - Active.Bottom rows below the canvas's.
// That is how OpenImageIO writes region files and reads them back (the other writers seen
// write the active window equal to the full one, where every reading agrees).
FrameGeometry GeometryOf(const RlaLayout& layout) {
    FrameGeometry frame;
    frame.Canvas = {0, 0, layout.Full.Width(), layout.Full.Height()};
    frame.Data.Left = layout.Active.Left - layout.Full.Left;
    frame.Data.Top = layout.Full.Bottom - layout.Active.Bottom;
    frame.Data.Right = frame.Data.Left + layout.Active.Width();
    frame.Data.Bottom = frame.Data.Top + layout.Active.Height();
    return frame;
}

// The extra channels the options ask for and the file has. Edges need both coverage and the
// colour behind, and are split only in straight colour: premultiplied layers keep whole pixels.
ExtraChannelRequest ExtrasToKeep(const RlaLayout& layout, const RlaOptions& options) {
    const auto has = [&layout](const char* letter) {
        return std::any_of(layout.Channels.begin(), layout.Channels.end(),
                           [letter](const RlaChannel& c) { return c.OwnRecords && c.Name == letter; });
    };
    const bool edges = options.SplitEdges && options.Unpremultiply && has("C") && has("B");
    // Split edges need Z too, to tell which neighbour lies behind, and so does the depth order.
    const bool depth = (options.KeepDepth || edges || options.Order == LayerOrder::Depth) && has("Z");
    return {.Picture = true, .Edges = edges, .Depth = depth, .Materials = options.KeepMaterials && has("E")};
}

// Room for the kept depth and materials (none for a census, 0 pixels); canvas pixels the file
// does not hold say nothing is there.
void PrepareExtras(ExtraChannels& extras, const ExtraChannelRequest& request, std::size_t pixels, bool allHeld) {
    extras.HasDepth = request.Depth;
    extras.HasMaterials = request.Materials;
    if (pixels == 0) return;
    if (request.Depth) {
        extras.Depth.EnsureCapacity(pixels);
        if (!allHeld) std::fill_n(extras.Depth.Data(), pixels, kNoDepth);
    }
    if (request.Materials) {
        extras.Materials.EnsureCapacity(pixels);
        if (!allHeld) std::memset(extras.Materials.Data(), 0, pixels);
    }
}

}  // namespace

// Bytes after the row table: 3ds Max's render information ('P') and node name table ('D').
void RlaReader::ReadNodeNames(const RlaLayout& layout, std::size_t tableEnd, std::size_t firstRow) {
    const std::uint8_t* b = file_.Data();
    std::size_t start = tableEnd;
    if (layout.RenderInfo) {  // its version word, when it has one, tells the block's size
        const bool versioned = start + 2 <= file_.Size() && (b[start] | (b[start + 1] << 8)) == 1000;
        start += versioned ? 2 + 260 : 244;
    }
    if (auto names = ReadNodeNameTable(b, start, std::min(firstRow, file_.Size())))
        nodeNames_ = std::move(*names);
    else
        image_.Warnings.push_back("the node name table cannot be read, layers are named by ID");
}

// The front surface's coverage and behind colour (none for a census, 0 pixels).
void RlaReader::PrepareEdges(bool edges, std::size_t pixels, bool allHeld) {
    source_.EdgesSplit = edges;
    if (!edges || pixels == 0) return;
    edges_.Coverage.EnsureCapacity(pixels);
    edges_.Behind.EnsureCapacity(3 * pixels);
    if (!allHeld) std::memset(edges_.Coverage.Data(), 0, pixels);
    if (!allHeld) std::memset(edges_.Behind.Data(), 0, 3 * pixels);
}

void RlaReader::DecodeLayout(const RlaLayout& layout) {
    ConversionState& s = image_;
    s.Frame = GeometryOf(layout);
    const PixelRect held = s.Frame.Held();
    CheckImageSize(s.Frame.Canvas.Width(), s.Frame.Canvas.Height());
    const std::int32_t dataWidth = s.Frame.Data.Width();
    const std::int32_t dataHeight = s.Frame.Data.Height();
    const std::size_t fileSize = file_.Size();
    if ((fileSize - rla::kRowOffsetTable) / 4 < static_cast<std::size_t>(dataHeight))
        RaiseDamaged("the row offset table for " + std::to_string(dataHeight) + " rows runs past the end of the file");

    const ExtraChannelRequest extras = ExtrasToKeep(layout, options_);
    const bool census = s.Census.has_value();
    // A census reads the IDs, and the depth and materials it reports; it only says whether edges
    // would be split.
    ExtraChannelRequest decoded = extras;
    if (census) decoded.Picture = decoded.Edges = false;
    // A census of the layers' depths counts the pixels each covers whole.
    if (census) decoded.Matte = extras.Depth;
    const ChannelPlan plan = MakeChannelPlan(layout, s.Frame, decoded);
    // Files of six one-byte records keep the six-block reading's messages too.
    recordNames_ = plan.SixBlockRules ? std::vector<std::string>{} : plan.RecordNames;
    s.LastColumn = s.Frame.Canvas.Width() - 1;
    s.LastRow = s.Frame.Canvas.Height() - 1;
    ReadRowTable(dataHeight, 2 * plan.Records.size());
    // Deeper colour keeps its low bytes for the 16-bit output, and for a division by the matte
    // that must not lose them.
    s.LowBytesKept = !census && (options_.KeepLowBytes || (options_.Unpremultiply && plan.Deep && !layout.Straight));
    if (!census) {
        s.Picture.EnsureCapacity(kPictureSlots * s.PixelCount());
        s.Ids.Begin(s.Width(), s.Height(), 0);
        idRow_.assign(static_cast<std::size_t>(s.Width()), 0);
        if (s.LowBytesKept) s.LowBytes.EnsureCapacity((kMatteSlot + 1) * s.PixelCount());
    }
    // Canvas pixels the file does not hold are transparent black in every layer.
    if (!census && held != s.Frame.Canvas) {
        std::memset(s.Picture.Data(), 0, kPictureSlots * s.PixelCount());
        if (s.LowBytesKept) std::memset(s.LowBytes.Data(), 0, (kMatteSlot + 1) * s.PixelCount());
    }
    PrepareExtras(s.Extras, extras, census ? 0 : s.PixelCount(), held == s.Frame.Canvas);
    PrepareEdges(extras.Edges, census ? 0 : s.PixelCount(), held == s.Frame.Canvas);
    if (census) {
        const auto columns = static_cast<std::size_t>(held.Width());
        censusIds_.EnsureCapacity(columns);
        if (extras.Depth) censusDepth_.EnsureCapacity(columns);
        if (extras.Depth) censusMatte_.EnsureCapacity(columns);
        if (extras.Materials) censusMaterials_.EnsureCapacity(columns);
    }
    if (layout.Id < 0) s.Warnings.push_back("no object ID channel, one layer");
    if (held.Empty()) s.Warnings.push_back("the data window lies wholly outside the frame: one empty layer");
    if (layout.NodeNames && layout.IdIsNode) {
        const std::size_t tableEnd = rla::kRowOffsetTable + 4 * static_cast<std::size_t>(dataHeight);
        ReadNodeNames(layout, tableEnd, *std::min_element(rowOffsets_.Data(), rowOffsets_.Data() + dataHeight));
    }

    // Spare rows take four bytes a pixel: floats arrive whole.
    const std::size_t spareBytes = 4 * static_cast<std::size_t>(dataWidth);
    spareRows_.EnsureCapacity((plan.RowBuffers - kFirstSpareRow) * spareBytes);
    blockRows_.EnsureCapacity((kFirstSpareRow - kExtraRow) * static_cast<std::size_t>(std::max(dataWidth, s.Width())));
    RowView row;
    row.Bytes.assign(plan.RowBuffers, nullptr);
    for (std::size_t b = kFirstSpareRow; b < plan.RowBuffers; ++b) row.Bytes[b] = spareRows_.Data() + (b - kFirstSpareRow) * spareBytes;
    row.Skip = held.Left - s.Frame.Data.Left;
    row.Count = held.Width();
    const auto width = static_cast<std::size_t>(s.Width());

    for (RowIndex = 0; RowIndex < dataHeight; ++RowIndex) {
        const std::int32_t canvasRow = s.Frame.Data.Top + RowIndex;
        // Rows of the data window above or below the canvas are not kept, so not read.
        if (census && canvasRow >= held.Top && canvasRow < held.Bottom) {
            row.Ids = censusIds_.Data();
            row.Depth = extras.Depth ? censusDepth_.Data() : nullptr;
            row.Materials = extras.Materials ? censusMaterials_.Data() : nullptr;
            row.High[kMatteSlot] = extras.Depth ? censusMatte_.Data() : nullptr;
            ReadPos = rowOffsets_[dataHeight - 1 - RowIndex];
            DecodePlannedRow(plan, row, dataWidth);
            TallyRow(row);
        } else if (canvasRow >= held.Top && canvasRow < held.Bottom) {
            const std::size_t at = static_cast<std::size_t>(canvasRow) * width + static_cast<std::size_t>(held.Left);
            for (int slot = kRedSlot; slot <= kMatteSlot; ++slot) {
                row.High[slot] = s.Plane(slot) + at;
                row.Low[slot] = s.LowBytesKept ? s.LowPlane(slot) + at : nullptr;
            }
            if (plan.InPlace) {
                for (int slot = kRedSlot; slot < kPictureSlots; ++slot) row.Bytes[slot] = s.Plane(slot) + at;
                // The six-block reading's last two blocks, which only give the IDs.
                for (int b = kExtraRow; b < kFirstSpareRow; ++b) row.Bytes[b] = BlockRow(b);
            }
            row.Ids = idRow_.data() + held.Left;
            ExtraChannels& e = s.Extras;
            const bool edges = source_.EdgesSplit;
            row.Coverage = edges ? edges_.Coverage.Data() + at : nullptr;
            for (std::size_t k = 0; k < 3; ++k) row.Behind[k] = edges ? edges_.Behind.Data() + k * s.PixelCount() + at : nullptr;
            row.Depth = e.HasDepth ? e.Depth.Data() + at : nullptr;
            row.Materials = e.HasMaterials ? e.Materials.Data() + at : nullptr;
            ReadPos = rowOffsets_[dataHeight - 1 - RowIndex];
            DecodePlannedRow(plan, row, dataWidth);
            s.Ids.SetRow(canvasRow, idRow_.data());
        }
        ShowRowProgress(dataHeight);
    }
    if (!census) s.Ids.End();
}

// Every record of the row in order, each ending where its stated length says (bytes after the
// packet that completes a plane are padding); then every value the plan keeps.
void RlaReader::DecodePlannedRow(const ChannelPlan& plan, const RowView& row, std::int32_t dataWidth) {
    const std::uint8_t* const b = file_.Data();
    for (currentRecord_ = 0; currentRecord_ < plan.Records.size(); ++currentRecord_) {
        const RecordStep& step = plan.Records[currentRecord_];
        if (plan.SixBlockRules) {
            DecodeCountedRecord(row.Bytes[step.Into[0]], dataWidth);
            continue;
        }
        const auto length = static_cast<std::size_t>(ReadShort());
        Need(length);
        const std::size_t end = ReadPos + length;
        if (step.How == RecordStep::Kind::Floats) {
            const std::size_t floats = 4 * static_cast<std::size_t>(dataWidth);
            if (length < floats)
                RaiseDamaged("row " + std::to_string(RowIndex) + ", " + recordNames_[currentRecord_] + ": " +
                             std::to_string(length) + " bytes of floats for " + std::to_string(dataWidth) + " pixels");
            std::memcpy(row.Bytes[step.Into[0]], b + ReadPos, floats);
        } else if (step.How == RecordStep::Kind::RunLength) {
            std::size_t pos = ReadPos;
            for (int p = 0; p < step.Planes; ++p) {
                pos = DecodePackets(b, pos, end, row.Bytes[step.Into[p]], dataWidth, BoundedRecord{});
                if (pos == kPacketsOverrun) RaisePacketsPastRecord();
            }
        }
        ReadPos = end;
    }
    for (const ValueStep& value : plan.Values) value.Run(row, value);
}

}  // namespace tessary
