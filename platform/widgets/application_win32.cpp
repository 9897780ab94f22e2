#include "application.h"

#include "form.h"
#include "win32_dialog_host.h"
#include "win32_windows.h"
#include "windows_names.h"

#include <commctrl.h>

namespace tessary::widgets {

namespace {
constexpr wchar_t kApplicationClass[] = L"TessaryApplication";
constexpr UINT kQueuedHandler = WM_APP + 1;
HWND applicationWindow = nullptr;

// Runs the handlers that Queue posted to the application's window.
LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kQueuedHandler) return ::DefWindowProcW(window, message, wParam, lParam);
    const std::unique_ptr<std::function<void()>> handler(reinterpret_cast<std::function<void()>*>(lParam));
    if (Application) Application->Dispatch(*handler);
    return 0;
}
}  // namespace

HWND ApplicationWindow() { return applicationWindow; }

struct TApplication::Native {};

// The application's window is shown without a size: it owns the forms, so that the
// tool-window form has no task-bar button of its own, and carries the program's title, icon
// and task-bar button.
TApplication::TApplication(int&, char**) : native_(std::make_unique<Native>()), dialogs_(std::make_unique<Win32DialogHost>()) {
    Application = this;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ApplicationProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = kApplicationClass;
    ::RegisterClassExW(&windowClass);
    applicationWindow = ::CreateWindowExW(0, kApplicationClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                                          0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
}

TApplication::~TApplication() {
    forms_.clear();
    ::DestroyWindow(applicationWindow);
    applicationWindow = nullptr;
    Application = nullptr;
}

void TApplication::Initialize() {}

int TApplication::Run() {
    SetWindowTextUtf8(applicationWindow, title_);
    ::ShowWindow(applicationWindow, SW_SHOWNOACTIVATE);
    TForm* form = MainForm();
    if (form) form->Show();
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between the form's controls.
        if (form && ::IsDialogMessageW(form->Widget(), &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void TApplication::Terminate() { ::PostQuitMessage(0); }

void TApplication::Queue(std::function<void()> handler) {
    ::PostMessageW(applicationWindow, kQueuedHandler, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(handler))));
}

}  // namespace tessary::widgets
