/*
 * Takes small stores from malloc and larger ones from aligned_alloc, so one free releases either.
 */
#include "large_allocation.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace tessary {

namespace {
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
}

void* AllocateLarge(std::size_t bytes) noexcept {
    if (bytes < kHugePage) return std::malloc(bytes == 0 ? 1 : bytes);
    if (bytes > SIZE_MAX - kHugePage) return nullptr;
    // Rounds up to whole huge pages, so 3 MiB becomes 4 MiB; the check above keeps the sum from
    // wrapping.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory) ::madvise(memory, rounded, MADV_HUGEPAGE);  // only advice: ignored where unsupported
    return memory;
}

void FreeLarge(void* memory) noexcept { std::free(memory); }

}  // namespace tessary
