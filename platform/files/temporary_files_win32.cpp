#include "temporary_files.h"

#include "windows_names.h"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace tessary {

namespace {

// Fixed slots, because the console handler runs on a thread of its own while another may be
// registering: it may neither allocate nor lock. A slot is free (0), being filled (1), or holds
// a path the handler may remove (2).
constexpr std::size_t kLongestPath = 1024;
struct Slot {
    std::atomic<int> State{0};
    wchar_t Path[kLongestPath];
};
constexpr int kSlots = 256;
Slot slots[kSlots];

constexpr UINT kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// The temporary files are opened with deleting shared, so they go now, or at the latest when
// the process ends and closes them. The process then ends at once with the Ctrl-C status, as
// the system's own handler would end it (Wine's says 0): the other threads may hold the C
// runtime's locks, so nothing of the runtime's clean-up runs.
BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
    for (Slot& slot : slots)
        if (slot.State.load() == 2) ::DeleteFileW(slot.Path);
    ::TerminateProcess(::GetCurrentProcess(), kControlCExit);
    return TRUE;
}

}  // namespace

int RegisterTemporaryFile(const std::string& path) {
    const std::wstring wide = SystemFileName(path);
    if (wide.size() >= kLongestPath) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (!slots[i].State.compare_exchange_strong(free, 1)) continue;
        std::memcpy(slots[i].Path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        slots[i].State.store(2);
        return i;
    }
    return -1;
}

void ForgetTemporaryFile(int handle) {
    if (handle >= 0 && handle < kSlots) slots[handle].State.store(0);
}

// Ctrl-C, Ctrl-Break, closing the console, logging off and shutting down all come here; a
// process started with Ctrl-C ignored is not told of it, as for a background job.
void RemoveTemporaryFilesOnSignals(CleanUpSignals) { ::SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE); }

}  // namespace tessary
