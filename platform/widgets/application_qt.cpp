#include "application.h"

#include "form.h"
#include "qt_dialog_host.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>

#include <csignal>

namespace tessary::widgets {

namespace {
// Qt's hint delay is a style hint, so the application's pause is given through the style.
class HintTimingStyle : public QProxyStyle {
public:
    HintTimingStyle(QStyle* base, int pause) : QProxyStyle(base), pause_(pause) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return pause_;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int pause_;
};
}  // namespace

struct TApplication::Native {
    Native(int& argc, char** argv) : Qt(argc, argv) {}
    QApplication Qt;
};

TApplication::TApplication(int& argc, char** argv)
    : native_(std::make_unique<Native>(argc, argv)), dialogs_(std::make_unique<QtDialogHost>()) {
    Application = this;
    // The main form is a tool window, which Qt leaves out of "the last window closed"; its own
    // close ends the program (TForm), and no dialog or box closing ever does.
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef SIGPIPE
    // A save into a pipe whose reader has gone ends with an error box, not a killed window.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

TApplication::~TApplication() {
    forms_.clear();
    Application = nullptr;
}

void TApplication::Initialize() {
    QApplication::setStyle(new HintTimingStyle(QStyleFactory::create(QStringLiteral("Windows")), HintPause()));
    QApplication::setPalette(QApplication::style()->standardPalette());
}

int TApplication::Run() {
    if (TForm* form = MainForm()) form->Show();
    return QApplication::exec();
}

void TApplication::Terminate() { QApplication::quit(); }

void TApplication::Queue(std::function<void()> handler) {
    QTimer::singleShot(0, &native_->Qt, [this, handler = std::move(handler)] { Dispatch(handler); });
}

}  // namespace tessary::widgets
