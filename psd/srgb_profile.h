#pragma once

#include <cstdint>
#include <span>

namespace tessary {

// An ICC v2 display profile of sRGB, embedded in every PSD so that readers take 16-bit samples as
// sRGB rather than linear light. Built once from the sRGB primaries and curve; its length is a
// multiple of 4.
std::span<const std::uint8_t> SrgbProfile();

// The same primaries with linear light (a gamma-1.0 curve), for colour kept linear.
std::span<const std::uint8_t> LinearSrgbProfile();

}  // namespace tessary
