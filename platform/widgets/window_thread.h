#pragma once

#include <QObject>

#include <functional>

namespace tessary::widgets {

// A command's long work runs on a worker thread (see command_worker.h); these let it touch a
// component, whose widget belongs to the window's thread.

// Runs `action` on the thread of `widget` and waits for it; at once when already there.
void RunOnThreadOf(QObject* widget, const std::function<void()>& action);

// Runs `action` on the thread of `widget` without waiting. Actions posted from one thread run
// in the order posted, and before the command that posted them ends.
void PostToThreadOf(QObject* widget, std::function<void()> action);

}  // namespace tessary::widgets
