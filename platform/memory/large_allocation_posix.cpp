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
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    // Only the whole huge pages: a huge page under the store's last bytes would be resident whole
    // (up to 2 MiB a store) for a few 4 KiB pages' worth of data. Only advice: ignored where
    // unsupported.
    if (memory) ::madvise(memory, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    return memory;
}

void FreeLarge(void* memory) noexcept { std::free(memory); }

}  // namespace tessary
