#include "qt_dialog_host.h"

#include "file_dialog_settings.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tessary::widgets {

std::optional<QString> QtDialogHost::RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner, request.Title, StartFolder(request.InitialDir));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // No existence checks: a missing input is reported by the command that opens it, and an
    // existing output is replaced without a question.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(request.Kind == FileDialogRequest::Purpose::Save ? QFileDialog::AcceptSave
                                                                          : QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtNameFilters(request.Filter));
    dialog.setDefaultSuffix(request.DefaultExt);
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

void QtDialogHost::ShowErrorBox(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace tessary::widgets
