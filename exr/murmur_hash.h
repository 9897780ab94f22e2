#pragma once

#include <cstdint>
#include <string_view>

namespace tessary {

// MurmurHash3's 32-bit x86 variant of `bytes`.
std::uint32_t MurmurHash3(std::string_view bytes, std::uint32_t seed = 0);

// The ID that Cryptomatte gives `name` (its UTF-8 bytes): the hash with seed 0, its float
// exponent moved off 0 and 255 so that the ID read as a float32 is neither denormal, infinite
// nor NaN.
std::uint32_t CryptomatteId(std::string_view name);

// The ID of a hash: `hash` with its float exponent moved off 0 and 255.
std::uint32_t CryptomatteIdOfHash(std::uint32_t hash);

}  // namespace tessary
