#include "application.h"

#include "form.h"
#include "qt_dialog_host.h"

#include <QProxyStyle>
#include <QStyleFactory>

namespace tessary::widgets {

TApplication* Application = nullptr;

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

TApplication::TApplication(int& argc, char** argv) : qt_(argc, argv), dialogs_(std::make_unique<QtDialogHost>()) {
    Application = this;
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
    if (TForm* form = MainForm()) form->show();
    return QApplication::exec();
}

void TApplication::Terminate() { QApplication::quit(); }

void TApplication::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error) {
    dialogs_->ShowErrorBox(title_, QString::fromUtf8(error.what()) + QLatin1Char('.'));
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

}  // namespace tessary::widgets
