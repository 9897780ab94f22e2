#include "temporary_files.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tessary {

namespace {

// Fixed slots, because the signal handler may neither allocate nor lock. A slot is free (0),
// being filled (1), or holds a path the handler may remove (2).
struct Slot {
    std::atomic<int> State{0};
    char Path[PATH_MAX]{};
};
constexpr int kSlots = 256;
// Zeros from the program's image: initialised at start-up, the megabyte of slots would be
// touched, page by page, by every run.
constinit Slot slots[kSlots];

void RemoveAndRaise(int signal) {
    for (Slot& slot : slots)
        if (slot.State.load() == 2) ::unlink(slot.Path);
    // Ending by the signal itself tells the parent (a shell loop, say) why the program stopped.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Catch(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = RemoveAndRaise;
    sigfillset(&action.sa_mask);  // one clean-up at a time
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

int RegisterTemporaryFile(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (!slots[i].State.compare_exchange_strong(free, 1)) continue;
        std::memcpy(slots[i].Path, path.c_str(), path.size() + 1);
        slots[i].State.store(2);
        return i;
    }
    return -1;
}

void ForgetTemporaryFile(int handle) {
    if (handle >= 0 && handle < kSlots) slots[handle].State.store(0);
}

void RemoveTemporaryFilesOnSignals(CleanUpSignals which) {
    Catch(SIGINT);
    Catch(SIGTERM);
    Catch(SIGHUP);
    if (which == CleanUpSignals::Converter) Catch(SIGPIPE);
}

}  // namespace tessary
