/*
 * Holds a file dialog's settings in one request, filled from named properties and passed to the
 * application's dialog host on each Execute. A confirmed name goes back into that request, so the
 * next run offers it again. The host sits behind an interface, so nothing here opens a window
 * itself.
 */
#include "dialogs.h"

#include "application.h"
#include "form.h"

namespace tessary::widgets {

TFileDialog::TFileDialog(QString name, FileDialogRequest::Purpose purpose) : TComponent(std::move(name)) {
    settings_.Kind = purpose;
}

bool TFileDialog::Execute() {
    const std::optional<QString> chosen = Application->Dialogs().RunFileDialog(Application->MainForm(), settings_);
    if (!chosen) return false;
    settings_.FileName = *chosen;
    return true;
}

// False means that the name is not one of these settings; a known name with a value of the wrong
// kind raises instead.
bool TFileDialog::SetProperty(const Property& property) {
    const QString& name = property.Name;
    if (name == QLatin1String("Title")) {
        settings_.Title = property.AsString();
    } else if (name == QLatin1String("Filter")) {
        settings_.Filter = property.AsString();
    } else if (name == QLatin1String("InitialDir")) {
        settings_.InitialDir = property.AsString();
    } else if (name == QLatin1String("DefaultExt")) {
        settings_.DefaultExt = property.AsString();
    } else if (name == QLatin1String("FileName")) {
        settings_.FileName = property.AsString();
    } else if (name == QLatin1String("FileEditStyle")) {
        // Qt's dialog has a plain name field and no history list, which is all fsEdit asks.
        if (property.AsIdentifier() != QLatin1String("fsEdit")) property.RaiseBadValue(QStringLiteral("fsEdit"));
    } else if (name == QLatin1String("Options")) {
        // Only [] passes, and nothing is stored for it.
        if (!property.AsSet().isEmpty()) property.RaiseBadValue(QStringLiteral("[]: no dialog options are supported"));
    } else {
        return false;
    }
    return true;
}

}  // namespace tessary::widgets
