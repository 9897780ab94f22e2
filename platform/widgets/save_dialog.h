#pragma once

#include "file_dialog.h"

namespace tessary::widgets {

// The dialog that asks for a file to write.
class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(std::string name) : TFileDialog(std::move(name), FileDialogRequest::Purpose::Save) {}
};

}  // namespace tessary::widgets
