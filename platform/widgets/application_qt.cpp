#include "application.h"

#include "form.h"
#include "qt_dialog_host.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>

#include <csignal>

namespace tessary::widgets {

TApplication* Application = nullptr;

bool AsksForServerRegistration(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!argument.startsWith('-') && !argument.startsWith('/')) continue;
        const QByteArray name = argument.mid(1).toUpper();
        if (name == "REGSERVER" || name == "UNREGSERVER") return true;
    }
    return false;
}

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

void TApplication::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
    if (closeDeferred_) {
        closeDeferred_ = false;
        if (TForm* form = MainForm()) form->Close();
    }
}

void TApplication::ShowException(const std::exception& error) {
    dialogs_->ShowErrorBox(MainForm(), title_, std::string(error.what()) + '.');
}

void TApplication::Queue(std::function<void()> handler) {
    QTimer::singleShot(0, &native_->Qt, [this, handler = std::move(handler)] { Dispatch(handler); });
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

}  // namespace tessary::widgets
