#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// Node render IDs are kept one higher than the file has them, so that "no node" (0xFFFF) becomes
// layer ID 0, the background, and comes first.
constexpr std::uint16_t LayerOfNode(std::uint16_t node) { return static_cast<std::uint16_t>(node + 1U); }
constexpr std::uint16_t NodeOfLayer(std::uint16_t layer) { return static_cast<std::uint16_t>(layer - 1U); }

// The node name table that 3ds Max puts between the row table and the first row, in bytes
// `start` to `end` of `file`: a little-endian count of names, a count of characters, then the
// names, each ending in a NUL. Characters are one byte (the system's Windows code page, taken
// as Windows-1252) or two (UTF-16LE), told apart by where the names end (zero pairs at even
// offsets, within the table's room); the names come back in UTF-8. Nothing when the table
// reads in neither width.
std::optional<std::vector<std::string>> ReadNodeNameTable(const std::uint8_t* file, std::size_t start, std::size_t end);

}  // namespace tessary
