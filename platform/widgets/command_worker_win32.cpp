#include "command_worker.h"

#include <exception>
#include <stdexcept>
#include <thread>
#include <windows.h>

namespace tessary::widgets {

namespace {

bool running = false;

// Keys, mouse buttons and wheel, in the client area or on the frame, and dropped files; a
// click on the close box still asks to close, which waits for the command.
bool IsInput(const MSG& message) {
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) return true;
    if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) return true;
    if (message.message >= WM_NCMOUSEMOVE && message.message <= WM_NCXBUTTONDBLCLK) return message.wParam != HTCLOSE;
    return message.message == WM_DROPFILES;
}

// Delivers what is waiting, discarding input.
void DeliverWaitingMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop, after the command
            return;
        }
        if (IsInput(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

bool CommandWorkRunning() { return running; }

void RunCommandWork(const std::function<void()>& work) {
    if (running) throw std::logic_error("a command's work is already running");
    running = true;
    std::exception_ptr failure;
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        ::SetEvent(done);
    });
    // Messages sent by the work (texts, states, the check box asked) are handled while waiting.
    while (::MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) DeliverWaitingMessages();
    worker.join();
    ::CloseHandle(done);
    // The last progress the work posted, and input that arrived meanwhile, which goes.
    DeliverWaitingMessages();
    running = false;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tessary::widgets
