#pragma once

#include "converter.h"
#include "cryptomatte_layers.h"
#include "exr_options.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tessary {

// Whether the bytes begin as an OpenEXR file does. Known in every build, so that one made without
// the OpenEXR library can say why it refuses such a file.
inline bool IsOpenExr(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::uint8_t kMagic[4] = {0x76, 0x2f, 0x31, 0x01};
    return size >= 4 && std::memcmp(bytes, kMagic, 4) == 0;
}

// Decodes the OpenEXR file held in the converter's FileBuffer, read from `path` ("-" for standard
// input, whose sidecar manifest cannot be found), into its State: the Cryptomatte that
// `options` names (or the default one) as one layer per ID, coloured by the beauty;
// what the file held goes to `source` when given.
// The OpenEXR library checks the file first. A damaged file, one without Cryptomatte and one
// whose Cryptomatte is not MurmurHash3_32 IDs stored as float32 raise EInvalidImage.
void DecodeOpenExr(Converter& converter, const std::string& path, const ExrOptions& options = {}, CryptomatteSummary* source = nullptr);

}  // namespace tessary
