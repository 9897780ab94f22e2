#include "large_allocation.h"

#include <cstdint>
#include <windows.h>

namespace tessary {

namespace {

// Large pages need the "Lock pages in memory" right, which few accounts hold; asking once
// settles it for the run.
SIZE_T GrantedLargePage() {
    static const SIZE_T granted = [] {
        const SIZE_T size = ::GetLargePageMinimum();
        if (size == 0) return SIZE_T{0};
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return SIZE_T{0};
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        const bool found = ::LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid);
        const bool adjusted = found && ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                              ::GetLastError() == ERROR_SUCCESS;
        ::CloseHandle(token);
        return adjusted ? size : SIZE_T{0};
    }();
    return granted;
}

}  // namespace

// Every store gets pages of its own, whatever its size: there are only a handful of them, and
// one rule for both calls needs no record of which call made a store.
void* AllocateLarge(std::size_t bytes) noexcept {
    if (const SIZE_T page = GrantedLargePage(); page != 0 && bytes >= page && bytes <= SIZE_MAX - page) {
        const SIZE_T rounded = (bytes + page - 1) / page * page;
        if (void* memory = ::VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE))
            return memory;
    }
    return ::VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* memory) noexcept {
    if (memory) ::VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace tessary
