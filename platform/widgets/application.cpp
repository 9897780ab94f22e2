#include "application.h"

#include "form.h"

#include <cctype>

namespace tessary::widgets {

TApplication* Application = nullptr;

bool AsksForServerRegistration(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.starts_with('-') && !argument.starts_with('/')) continue;
        std::string name = argument.substr(1);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "REGSERVER" || name == "UNREGSERVER") return true;
    }
    return false;
}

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

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

}  // namespace tessary::widgets
