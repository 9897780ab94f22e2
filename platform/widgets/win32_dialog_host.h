#pragma once

#include "dialog_host.h"

namespace tessary::widgets {

// The system's own modal windows: the common file dialogs and a message box.
class Win32DialogHost : public DialogHost {
public:
    std::optional<std::string> RunFileDialog(TForm* owner, const FileDialogRequest& request) override;
    void ShowErrorBox(TForm* owner, const std::string& caption, const std::string& text) override;
    void ShowInformationBox(TForm* owner, const std::string& caption, const std::string& text) override;
};

}  // namespace tessary::widgets
