#pragma once

#include "rla_format.h"

#include <cstdint>
#include <vector>

namespace tessary {

// A picture to be stored as RLA: Width x Height SourcePixels, top row first.
struct RlaImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<SourcePixel> Pixels;

    SourcePixel& At(std::int32_t column, std::int32_t row) {
        return Pixels[static_cast<std::size_t>(row) * Width + column];
    }
};

enum class PacketStyle {
    Mixed,     // runs where values repeat, literals elsewhere, as render writers do
    Literals,  // literal packets only
    Runs,      // run packets only, even for single pixels
};

struct RlaEncoding {
    PacketStyle Style = PacketStyle::Mixed;
    // Each packet gets a byte count of its own that covers only its value bytes, so the reader
    // must take a fresh count after every packet.
    bool FreshCounts = false;
    // The last packet of a row, when it is a run, claims 128 pixels whatever the row has left.
    bool OvershootLastRun = false;
};

// Writes a complete RLA file: 740-byte header, row offset table (bottom row first), then six
// run-length coded channel blocks per row.
std::vector<std::uint8_t> EncodeRla(const RlaImage& image, const RlaEncoding& encoding = {});

}  // namespace tessary
