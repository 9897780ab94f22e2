#include "rla_encoder.h"

#include "big_endian.h"
#include "rla_format.h"

#include <cstring>

namespace tessary {

namespace {

void AppendU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void SetU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) { PutU16(&out[at], value); }
void SetU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) { PutU32(&out[at], value); }

struct Packet {
    bool Run;
    std::size_t Start;  // first pixel of the row it covers
    std::size_t Count;  // pixels
};

std::vector<Packet> SplitRow(const std::vector<std::uint8_t>& values, PacketStyle style) {
    std::vector<Packet> packets;
    const std::size_t n = values.size();
    std::size_t x = 0;
    while (x < n) {
        std::size_t same = 1;
        while (x + same < n && same < 128 && values[x + same] == values[x]) ++same;
        if (style == PacketStyle::Runs || (style == PacketStyle::Mixed && same >= 2)) {
            packets.push_back({true, x, same});
            x += same;
            continue;
        }
        std::size_t count = 1;
        while (x + count < n && count < 128 &&
               (style == PacketStyle::Literals || x + count + 1 >= n || values[x + count] != values[x + count + 1]))
            ++count;
        packets.push_back({false, x, count});
        x += count;
    }
    return packets;
}

void EncodeBlock(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& values, const RlaEncoding& encoding) {
    const std::vector<Packet> packets = SplitRow(values, encoding.Style);
    std::size_t countAt = out.size();
    AppendU16(out, 0);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        if (encoding.FreshCounts && i > 0) {
            countAt = out.size();
            AppendU16(out, 0);
        }
        if (p.Run) {
            const bool overshoot = encoding.OvershootLastRun && i + 1 == packets.size();
            out.push_back(static_cast<std::uint8_t>((overshoot ? 128 : p.Count) - 1));
            out.push_back(values[p.Start]);
        } else {
            out.push_back(static_cast<std::uint8_t>(256 - p.Count));
            out.insert(out.end(), values.begin() + static_cast<std::ptrdiff_t>(p.Start),
                       values.begin() + static_cast<std::ptrdiff_t>(p.Start + p.Count));
        }
        // A fresh count is charged for value bytes only; a whole-block count covers headers too.
        if (encoding.FreshCounts) SetU16(out, countAt, p.Run ? 1 : static_cast<std::uint32_t>(p.Count));
    }
    if (!encoding.FreshCounts) SetU16(out, countAt, static_cast<std::uint32_t>(out.size() - countAt - 2));
}

void WriteHeader(std::vector<std::uint8_t>& out, const RlaImage& image) {
    out.assign(rla::kRowOffsetTable, 0);
    const auto right = static_cast<std::uint32_t>(image.Width - 1);
    const auto top = static_cast<std::uint32_t>(image.Height - 1);
    SetU32(out, 0, right);  // window left 0 and right, as a 24-bit value for wide images too
    SetU32(out, 4, top);    // window bottom 0 and top
    SetU16(out, 8, 0);      // active window, the same
    SetU16(out, 10, right & 0xFFFF);
    SetU16(out, 12, 0);
    SetU16(out, 14, top & 0xFFFF);
    SetU16(out, 20, 3);       // colour channels
    SetU16(out, 22, 1);       // matte channels
    SetU16(out, 24, 2);       // auxiliary channels: extra and object ID
    SetU16(out, 26, 0xFFFE);  // revision
    std::memcpy(&out[28], "2.2", 3);
    std::memcpy(&out[400], "tessary-fixture", 15);
    out[rla::kFormatMarkOffset] = rla::kFormatMark;
    SetU16(out, 658, 8);  // bits per colour channel
    SetU16(out, 662, 8);  // bits per matte channel
    SetU16(out, 666, 8);  // bits per auxiliary channel
}

}  // namespace

std::vector<std::uint8_t> EncodeRla(const RlaImage& image, const RlaEncoding& encoding) {
    std::vector<std::uint8_t> out;
    WriteHeader(out, image);
    const std::size_t tableAt = out.size();
    out.resize(tableAt + 4 * static_cast<std::size_t>(image.Height));
    std::vector<std::uint8_t> values(static_cast<std::size_t>(image.Width));
    for (std::int32_t stored = 0; stored < image.Height; ++stored) {
        const std::int32_t row = image.Height - 1 - stored;
        SetU32(out, tableAt + 4 * static_cast<std::size_t>(stored), static_cast<std::uint32_t>(out.size()));
        for (std::size_t slot = 0; slot < rla::kChannelBlocksPerRow; ++slot) {
            for (std::int32_t x = 0; x < image.Width; ++x)
                values[x] = reinterpret_cast<const std::uint8_t*>(&image.Pixels[static_cast<std::size_t>(row) * image.Width + x])[slot];
            EncodeBlock(out, values, encoding);
        }
    }
    return out;
}

}  // namespace tessary
