#pragma once

#include <functional>

namespace tessary::widgets {

// Runs the long part of a command on a worker thread while the calling thread, the window's,
// goes on handling its messages with every input event discarded: the window stays painted
// and answers the window manager, yet a click made meanwhile is never replayed afterwards.
// Returns when the work is done; an error that leaves the work is raised here again.
//
// Why a thread rather than letting events through at each progress step: single system calls
// of a save (closing or replacing a file of gigabytes, faulting in a large store) block for
// seconds without any step in between, and the conversion core stays free of event handling.
void RunCommandWork(const std::function<void()>& work);

// True while RunCommandWork runs.
bool CommandWorkRunning();

}  // namespace tessary::widgets
