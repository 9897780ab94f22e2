/*
 * Ties a dialog described in a form to the dialog host: SetProperty collects the described
 * settings into settings_, and Execute hands them over, waits until the modal dialog ends and
 * keeps the confirmed name for the next showing.
 */
#include "file_dialog.h"

#include "application.h"
#include "form.h"

namespace tessary::widgets {

TFileDialog::TFileDialog(std::string name, FileDialogRequest::Purpose purpose) : TComponent(std::move(name)) {
    settings_.Kind = purpose;
}

bool TFileDialog::Execute() {
    const std::optional<std::string> chosen = Application->Dialogs().RunFileDialog(Application->MainForm(), settings_);
    // A cancelled dialog leaves the earlier FileName in place, so a caller must go by the result,
    // not by whether FileName is empty.
    if (!chosen) return false;
    settings_.FileName = *chosen;
    return true;
}

bool TFileDialog::SetProperty(const Property& property) {
    const std::string& name = property.Name;
    if (name == "Title") {
        settings_.Title = property.AsString();
    } else if (name == "Filter") {
        settings_.Filter = property.AsString();
    } else if (name == "InitialDir") {
        settings_.InitialDir = property.AsString();
    } else if (name == "DefaultExt") {
        settings_.DefaultExt = property.AsString();
    } else if (name == "FileName") {
        settings_.FileName = property.AsString();
    } else if (name == "FileEditStyle") {
        // Qt's dialog has a plain name field and no history list, which is all fsEdit asks.
        if (property.AsIdentifier() != "fsEdit") property.RaiseBadValue("fsEdit");
    } else if (name == "Options") {
        if (!property.AsSet().empty()) property.RaiseBadValue("[]: no dialog options are supported");
    } else {
        // TForm::ApplySettings turns this into an error that carries the property's line.
        return false;
    }
    return true;
}

}  // namespace tessary::widgets
