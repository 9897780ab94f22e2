#include "qt_dialog_host.h"

#include "file_dialog_settings.h"
#include "form.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace tessary::widgets {

namespace {
QWidget* WidgetOf(const TForm* owner) { return owner ? owner->Widget() : nullptr; }
}  // namespace

std::optional<std::string> QtDialogHost::RunFileDialog(TForm* owner, const FileDialogRequest& request) {
    QFileDialog dialog(WidgetOf(owner), QString::fromStdString(request.Title),
                       StartFolder(QFile::decodeName(request.InitialDir.c_str())));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A missing input is left to the command that opens it to report. An existing output is
    // replaced only after the dialog's own question: a slip would otherwise lose it unseen.
    const bool save = request.Kind == FileDialogRequest::Purpose::Save;
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !save);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtNameFilters(QString::fromStdString(request.Filter)));
    dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
    if (!request.FileName.empty()) dialog.selectFile(QFile::decodeName(request.FileName.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

namespace {
// A message box whose text Ctrl+C copies, caption first, as the system's own boxes do on
// Windows: users paste it into a report.
class CopyableMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->matches(QKeySequence::Copy)) return QMessageBox::keyPressEvent(event);
        const QString rule = QStringLiteral("---------------------------\n");
        QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule + text() +
                                              QLatin1Char('\n') + rule);
    }
};


void ShowBox(TForm* owner, QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
    CopyableMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, WidgetOf(owner));
    box.exec();
}
}  // namespace

void QtDialogHost::ShowErrorBox(TForm* owner, const std::string& caption, const std::string& text) {
    ShowBox(owner, QMessageBox::Critical, caption, text);
}

void QtDialogHost::ShowInformationBox(TForm* owner, const std::string& caption, const std::string& text) {
    ShowBox(owner, QMessageBox::Information, caption, text);
}

}  // namespace tessary::widgets
