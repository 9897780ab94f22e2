#pragma once

#include "rla_encoder.h"

#include <cstdint>
#include <vector>

namespace tessary::bench {

enum class Content { MostlyRuns, MostlyLiterals };

// An RLA file of a render-like picture with `ids` object IDs (backdrop included); with
// MostlyLiterals its colours are noise, so the channel blocks are nearly all literal packets.
std::vector<std::uint8_t> MakeRlaFile(std::int32_t width, std::int32_t height, int ids, Content content);

}  // namespace tessary::bench
