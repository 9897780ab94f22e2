#pragma once

#include "dialog_host.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tessary::widgets {

class TForm;

// The one application object: title, the forms, the message loop, and the error box for
// whatever error leaves an event handler.
class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Sets the look and the hint timing; call before creating forms.
    void Initialize();

    const std::string& Title() const { return title_; }
    // Caption of the error boxes. Deliberately not Qt's display name, which Qt would append
    // to every window caption.
    void SetTitle(const std::string& title) { title_ = title; }

    int HintPause() const { return 500; }       // ms the pointer rests before a hint shows
    int HintHidePause() const { return 2500; }  // ms a hint stays

    // Creates a form and stores it in `form`; the first one created is the main form.
    template <class Form>
    void CreateForm(Form*& form) {
        auto created = std::make_unique<Form>();
        form = created.get();
        Adopt(std::move(created));
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and handles messages until Terminate; gives the exit code.
    int Run();
    void Terminate();

    // Runs an event handler. An error that leaves it is shown and the loop goes on; a close
    // requested while the handler's work ran is carried out afterwards.
    void Dispatch(const std::function<void()>& handler);
    // The error's message with its full stop, then the file it concerns and why, where known.
    void ShowException(const std::exception& error);
    void ShowInformation(const std::string& text);
    // Runs `handler` as an event handler once the message loop has started.
    void Queue(std::function<void()> handler);
    // Keeps a request to close the main form until the running handler has finished, so a file
    // being written is never cut short.
    void DeferClose() { closeDeferred_ = true; }

    DialogHost& Dialogs() { return *dialogs_; }
    void SetDialogHost(std::unique_ptr<DialogHost> host) { dialogs_ = std::move(host); }

private:
    void Adopt(std::unique_ptr<TForm> form);

    // The window system's application, which each platform defines.
    struct Native;
    std::unique_ptr<Native> native_;
    std::string title_;
    std::unique_ptr<DialogHost> dialogs_;
    std::vector<std::unique_ptr<TForm>> forms_;
    bool closeDeferred_ = false;
};

// True when the arguments ask for the automation server's registration or unregistration
// (REGSERVER or UNREGSERVER after a leading '-' or '/', any letter case): the program then
// ends at once, before any window exists. Needs no display.
bool AsksForServerRegistration(int argc, char** argv);

// The process's application object, set while one exists.
extern TApplication* Application;

}  // namespace tessary::widgets
