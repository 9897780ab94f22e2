#include "form.h"

#include "application.h"
#include "command_worker.h"
#include "component_factory.h"
#include "control.h"

#include "qt_fonts.h"

#include <QCloseEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

namespace tessary::widgets {

namespace {
// The one local file a drop carries, named as the file layer takes it, or nothing.
std::optional<std::string> DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return std::nullopt;
    return QFile::encodeName(data->urls().front().toLocalFile()).toStdString();
}
}  // namespace

// The form's Qt window: closing and drops go to the form.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) { setAcceptDrops(true); }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (form_.CloseQuery())
            event->accept();
        else
            event->ignore();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (form_.OnDropFile && DroppedFile(event->mimeData())) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const std::optional<std::string> file = DroppedFile(event->mimeData());
        if (!form_.OnDropFile || !file) return;
        event->acceptProposedAction();
        // After the drop has been answered, so the program the file came from is not kept waiting.
        Application->Queue([&form = form_, fileName = *file] { form.OnDropFile(fileName); });
    }

private:
    TForm& form_;
};

TForm::TForm(std::string className) : className_(std::move(className)), window_(std::make_unique<FormWindow>(*this)) {}

TForm::~TForm() = default;

NativeWidget TForm::Widget() const { return window_.get(); }

std::string TForm::Caption() const { return window_->windowTitle().toStdString(); }

void TForm::Show() { window_->show(); }

void TForm::Close() { window_->close(); }

void TForm::SetWindowCaption(const std::string& caption) { window_->setWindowTitle(QString::fromStdString(caption)); }

// A narrow caption with a close box only; the size is fixed once the window is built.
void TForm::MakeToolWindow() {
    window_->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TForm::ApplyFormLook() {
    window_->setFont(QtFont(font_, window_->font()));
    QPalette colours = window_->palette();
    ApplyTextColour(font_, colours);
    if (colour_) colours.setColor(QPalette::Window, QtColour(*colour_));
    window_->setPalette(colours);
}

void TForm::SetTabChain(const std::vector<NativeWidget>& chain) {
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

int TForm::MeasuredTextHeight() const { return window_->fontMetrics().height(); }

// Qt counts in pixels at 96 dots per inch and scales them to the display itself.
int TForm::DisplayDpi() const { return 96; }

void TForm::FitToDisplay(int dpi) { LayOut(dpi); }

void TForm::FixClientSize(int width, int height) { window_->setFixedSize(width, height); }

}  // namespace tessary::widgets
