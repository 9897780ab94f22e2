#include "murmur_hash.h"

#include <bit>

namespace tessary {

namespace {
constexpr std::uint32_t kC1 = 0xcc9e2d51, kC2 = 0x1b873593;

std::uint32_t MixKey(std::uint32_t k) { return std::rotl(k * kC1, 15) * kC2; }
}  // namespace

std::uint32_t MurmurHash3(std::string_view bytes, std::uint32_t seed) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = bytes.size();
    std::uint32_t h = seed;
    std::size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t k = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | (std::uint32_t{data[i + 3]} << 24);
        h = std::rotl(h ^ MixKey(k), 13) * 5 + 0xe6546b64;
    }
    std::uint32_t tail = 0;
    for (std::size_t k = length - i; k-- > 0;) tail = (tail << 8) | data[i + k];
    if (length > i) h ^= MixKey(tail);
    h ^= static_cast<std::uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    return h ^ (h >> 16);
}

std::uint32_t CryptomatteIdOfHash(std::uint32_t hash) {
    const std::uint32_t exponent = (hash >> 23) & 0xFF;
    return exponent == 0 || exponent == 0xFF ? hash ^ (1U << 23) : hash;
}

std::uint32_t CryptomatteId(std::string_view name) { return CryptomatteIdOfHash(MurmurHash3(name)); }

}  // namespace tessary
