#pragma once

#include <cstddef>

namespace tessary {

// Memory for a store of `bytes`, or nullptr when none can be had. Large stores ask the system
// for huge pages: a fresh image touches thousands of pages, and faulting in each 4 KiB page
// costs more than decoding into it.
void* AllocateLarge(std::size_t bytes) noexcept;
void FreeLarge(void* memory) noexcept;

}  // namespace tessary
