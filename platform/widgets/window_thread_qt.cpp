#include "window_thread.h"

#include <QThread>

namespace tessary::widgets {

void RunOnThreadOf(QObject* widget, const std::function<void()>& action) {
    if (widget->thread() == QThread::currentThread()) {
        action();
        return;
    }
    QMetaObject::invokeMethod(widget, action, Qt::BlockingQueuedConnection);
}

void PostToThreadOf(QObject* widget, std::function<void()> action) {
    if (widget->thread() == QThread::currentThread()) {
        action();
        return;
    }
    QMetaObject::invokeMethod(widget, std::move(action), Qt::QueuedConnection);
}

}  // namespace tessary::widgets
