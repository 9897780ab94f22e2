#pragma once

#include "converter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

// Whether the bytes begin as an OpenEXR file does.
bool IsOpenExr(const std::uint8_t* bytes, std::size_t size);

// Decodes the OpenEXR file held in the converter's FileBuffer, read from `path` ("-" for standard
// input, whose sidecar manifest cannot be found), into its State: the Cryptomatte that
// Options.Cryptomatte names (or the default one) as one layer per ID, coloured by the beauty.
// The OpenEXR library checks the file first. A damaged file, one without Cryptomatte and one
// whose Cryptomatte is not MurmurHash3_32 IDs stored as float32 raise EInvalidImage.
void DecodeOpenExr(Converter& converter, const std::string& path);

}  // namespace tessary
