#include "command_worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <exception>
#include <stdexcept>
#include <thread>

namespace tessary::widgets {

namespace {

bool running = false;

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    // Hover and hints would change how the controls look while nothing can be done.
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ToolTip:
        return true;
    default:
        return false;
    }
}

// Swallows input events for every object of the application while it is installed.
class InputDiscarder : public QObject {
public:
    InputDiscarder() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDiscarder() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override { return IsInput(event->type()); }
};

}  // namespace

bool CommandWorkRunning() { return running; }

void RunCommandWork(const std::function<void()>& work) {
    if (running) throw std::logic_error("a command's work is already running");
    InputDiscarder discarder;
    running = true;
    std::exception_ptr failure;
    {
        QEventLoop loop;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            // Posted after everything the work posted, so the window shows its last progress.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    }
    // Input that reached the application during the work but was not yet delivered goes too.
    QCoreApplication::processEvents();
    running = false;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tessary::widgets
