#pragma once

#include <cstddef>
#include <cstdint>

namespace tessary {

inline void PutU16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

inline void PutU32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

inline void PutU64(std::uint8_t* at, std::uint64_t value) {
    PutU32(at, static_cast<std::uint32_t>(value >> 32));
    PutU32(at + 4, static_cast<std::uint32_t>(value));
}

}  // namespace tessary
