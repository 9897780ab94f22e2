#pragma once

#include "dialog_host.h"

namespace tessary::widgets {

// The real modal windows: Qt's own file dialog and a critical message box.
class QtDialogHost : public DialogHost {
public:
    std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogRequest& request) override;
    void ShowErrorBox(QWidget* owner, const QString& caption, const QString& text) override;
};

}  // namespace tessary::widgets
