#pragma once

#include <QString>

class QWidget;

#include <optional>

namespace tessary::widgets {

// What a file dialog is asked to show; the texts as the form description gives them.
struct FileDialogRequest {
    enum class Purpose { Open, Save };
    Purpose Kind = Purpose::Open;
    QString Title;       // empty: the default title
    QString Filter;      // "Description|pattern|Description|pattern"
    QString InitialDir;  // may name a file, then its folder is meant; relative to the current folder
    QString DefaultExt;  // without the dot
    QString FileName;    // the name confirmed last time
};

// Every modal window the component layer shows goes through here, so that a test can put
// scripted answers in place of a user.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Both are modal and owned by `owner`, the main form: a dialog without an owner would be a
    // window of its own, whose closing could end the program.
    // The full name the user confirmed, or nothing when the dialog was cancelled.
    virtual std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogRequest& request) = 0;
    virtual void ShowErrorBox(QWidget* owner, const QString& caption, const QString& text) = 0;
};

}  // namespace tessary::widgets
