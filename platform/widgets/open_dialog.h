#pragma once

#include "file_dialog.h"

namespace tessary::widgets {

// The dialog that asks for a file to read.
class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(std::string name) : TFileDialog(std::move(name), FileDialogRequest::Purpose::Open) {}
};

}  // namespace tessary::widgets
