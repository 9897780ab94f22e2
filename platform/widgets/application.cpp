/*
 * Keeps the parts of the application object that need no window system: running event handlers,
 * composing error texts and owning the forms. Dispatch hands a handler's error to ShowException
 * and then carries out a close noted by DeferClose.
 */
#include "application.h"

#include "file_errors.h"
#include "form.h"
#include "message_text.h"

#include <cctype>

namespace tessary::widgets {

TApplication* Application = nullptr;

bool AsksForServerRegistration(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.starts_with('-') && !argument.starts_with('/')) continue;
        // Just one leading character goes, so --regserver becomes -REGSERVER and does not match.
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
    // Reached after an error too. The flag is cleared before Close, so a Dispatch nested inside it
    // does not close again.
    if (closeDeferred_) {
        closeDeferred_ = false;
        if (TForm* form = MainForm()) form->Close();
    }
}

void TApplication::ShowException(const std::exception& error) {
    std::string text = std::string(error.what()) + '.';
    if (const auto* known = dynamic_cast<const Exception*>(&error)) {
        if (!known->Path.empty()) text.append("\n'").append(known->Path).append("'");
        if (!known->Reason.empty()) text.append("\n").append(SentenceCase(known->Reason));
    }
    dialogs_->ShowErrorBox(MainForm(), title_, text);
}

void TApplication::ShowInformation(const std::string& text) { dialogs_->ShowInformationBox(MainForm(), title_, text); }

// Order matters: MainForm returns the first form adopted.
void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

}  // namespace tessary::widgets
