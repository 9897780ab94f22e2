#pragma once

#include "component.h"
#include "dialog_host.h"

namespace tessary::widgets {

// A modal file dialog. Execute shows it and, when the user confirms a name, keeps that full
// name in FileName, which the next showing offers again.
class TFileDialog : public TComponent {
public:
    TFileDialog(std::string name, FileDialogRequest::Purpose purpose);

    bool Execute();
    const std::string& FileName() const { return settings_.FileName; }
    // As if the user had confirmed `fileName` (a file dropped on the window, say).
    void SetFileName(const std::string& fileName) { settings_.FileName = fileName; }
    const std::string& InitialDir() const { return settings_.InitialDir; }
    void SetInitialDir(const std::string& folder) { settings_.InitialDir = folder; }
    const FileDialogRequest& Settings() const { return settings_; }
    void SetFilter(const std::string& filter) { settings_.Filter = filter; }
    void SetDefaultExt(const std::string& extension) { settings_.DefaultExt = extension; }

    bool SetProperty(const Property& property) override;

private:
    FileDialogRequest settings_;
};

}  // namespace tessary::widgets
