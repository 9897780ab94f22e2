#pragma once

#include <optional>
#include <string>


namespace tessary::widgets {

class TForm;

// What a file dialog is asked to show; the texts as the form description gives them, in
// UTF-8, and file names as the file layer takes them.
struct FileDialogRequest {
    enum class Purpose { Open, Save };
    Purpose Kind = Purpose::Open;
    std::string Title;       // empty: the default title
    std::string Filter;      // "Description|pattern|Description|pattern"
    std::string InitialDir;  // may name a file, then its folder is meant; relative to the current folder
    std::string DefaultExt;  // without the dot
    std::string FileName;    // the name confirmed last time
};

// Every modal window the component layer shows goes through here, so that a test can put
// scripted answers in place of a user.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Both are modal and owned by `owner`, the main form: a dialog without an owner would be a
    // window of its own, whose closing could end the program.
    // The full name the user confirmed, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> RunFileDialog(TForm* owner, const FileDialogRequest& request) = 0;
    virtual void ShowErrorBox(TForm* owner, const std::string& caption, const std::string& text) = 0;
    // The same with the information icon: something the user should know, not a failure.
    virtual void ShowInformationBox(TForm* owner, const std::string& caption, const std::string& text) = 0;
};

}  // namespace tessary::widgets
