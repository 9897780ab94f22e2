#pragma once

#include "dialog_host.h"

namespace tessary::widgets {

// The real modal windows: Qt's own file dialog and a message box.
class QtDialogHost : public DialogHost {
public:
    std::optional<std::string> RunFileDialog(TForm* owner, const FileDialogRequest& request) override;
    void ShowErrorBox(TForm* owner, const std::string& caption, const std::string& text) override;
    void ShowInformationBox(TForm* owner, const std::string& caption, const std::string& text) override;
};

}  // namespace tessary::widgets
