/*
 * Gives a form its top-level Win32 window. Messages arrive at a static procedure, which finds the
 * window's object through a pointer stored while the window is created; the object then answers
 * with the form's font and brushes, or passes closing, clicks, drops and density changes on. The
 * form's own methods work on that same object, so the font, density and background they set are
 * what later painting and measuring use. The look must be applied before text is measured, and the
 * density set before the client size is fixed.
 */
#include "form.h"

#include "application.h"
#include "button.h"
#include "win32_windows.h"
#include "windows_names.h"

#include <shellapi.h>

namespace tessary::widgets {

namespace {
constexpr wchar_t kFormClass[] = L"TessaryForm";
const TColor kButtonFace{TColor::Kind::ButtonFace};
}  // namespace

// The form's Win32 window: commands, colours, closing and drops go to the form.
class FormWindow {
public:
    explicit FormWindow(TForm& form) : form_(form) {
        // The static local runs the registration once, for the first form; later forms reuse the
        // class.
        static const ATOM registered = [] {
            WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
            windowClass.lpszClassName = kFormClass;
            return ::RegisterClassExW(&windowClass);
        }();
        (void)registered;
        // Owned by the application's hidden window, which carries the task-bar button.
        Handle = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kFormClass, L"",
                                   WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                   ApplicationWindow(), nullptr,
                                   ::GetModuleHandleW(nullptr), this);
    }
    // The body runs before the members are gone, so messages sent while the window is being
    // destroyed still find a whole object.
    ~FormWindow() { ::DestroyWindow(Handle); }

    // Still null while creation messages are handled, since it is set from the result of
    // CreateWindowExW; the message code therefore uses the window it is passed.
    HWND Handle = nullptr;
    // Null until the look is first applied, which Windows takes to mean the system font. The
    // handle belongs to MakeFont's cache and is not deleted here.
    HFONT Font = nullptr;
    // The controls are made at the density the layout is drawn for, then fitted to the display.
    UINT FontDpi = USER_DEFAULT_SCREEN_DPI;
    // Shared through BrushOf's cache, so replacing it needs no clean-up.
    HBRUSH Background = BrushOf(kButtonFace);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // WM_NCCREATE brings back the pointer given to CreateWindowExW. Messages that come earlier
        // find nothing stored and get the default handling.
        if (message == WM_NCCREATE) {
            auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        return self ? self->Handle_(window, message, wParam, lParam) : ::DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT Handle_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_GETFONT: return reinterpret_cast<LRESULT>(Font);
        case WM_ERASEBKGND: {
            RECT area{};
            ::GetClientRect(window, &area);
            ::FillRect(reinterpret_cast<HDC>(wParam), &area, Background);
            // Tells Windows that the background is drawn, so it does not erase again.
            return 1;
        }
        // Read-only and disabled edit fields ask through WM_CTLCOLORSTATIC too, so they take the
        // form's background, while editable ones below start from the window colour. A colour set
        // on the control overrides either.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: return PaintColours(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), Background);
        case WM_CTLCOLOREDIT:
            return PaintColours(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), ::GetSysColorBrush(COLOR_WINDOW));
        case WM_COMMAND:
            // BN_CLICKED is zero, the same code a menu command carries. Such a command has no
            // window in lParam, so ControlOf gives null, the cast stays null and nothing is
            // dispatched.
            if (HIWORD(wParam) == BN_CLICKED)
                if (auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(lParam))); button && button->OnClick)
                    Application->Dispatch([button] { button->OnClick(button); });
            return 0;
        case WM_DPICHANGED: {
            // Where the system suggests, at the size the new density gives the layout.
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The low word is the new density, for example 144 on a display scaled to 150%. The
            // move above leaves the size alone because the new layout decides it.
            form_.FitToDisplay(LOWORD(wParam));
            return 0;
        }
        case WM_CLOSE:
            // Hidden, not destroyed as the default handling would do, so the handle stays valid
            // and Show can bring the form back. When CloseQuery refuses, the window simply stays.
            if (form_.CloseQuery()) ::ShowWindow(window, SW_HIDE);
            return 0;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            std::wstring name(MAX_PATH * 8, L'\0');
            // Index 0xFFFFFFFF asks for the number of dropped items; anything but exactly one is
            // ignored. The name has to be copied before DragFinish frees the drop.
            const bool one = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1 &&
                             ::DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size())) > 0;
            ::DragFinish(drop);
            if (one && form_.OnDropFile) {
                // Cuts the buffer at its terminator, so the unused NULs do not become part of the
                // name.
                name.resize(name.find(L'\0'));
                // After the drop has been answered, so the program the file came from is not kept waiting.
                Application->Queue([&form = form_, fileName = Utf8Name(name)] { form.OnDropFile(fileName); });
            }
            return 0;
        }
        default: return ::DefWindowProcW(window, message, wParam, lParam);
        }
    }

    TForm& form_;
};

TForm::TForm(std::string className) : className_(std::move(className)), window_(std::make_unique<FormWindow>(*this)) {}

TForm::~TForm() = default;

NativeWidget TForm::Widget() const { return window_->Handle; }

std::string TForm::Caption() const { return WindowTextUtf8(window_->Handle); }

void TForm::Show() {
    ::ShowWindow(window_->Handle, SW_SHOW);
    ::UpdateWindow(window_->Handle);
}

// Takes the same path as the close box, so CloseQuery is asked here too, and the answer has been
// acted on when this returns.
void TForm::Close() { ::SendMessageW(window_->Handle, WM_CLOSE, 0, 0); }

void TForm::SetWindowCaption(const std::string& caption) { SetWindowTextUtf8(window_->Handle, caption); }

// A narrow caption with a close box only, and no task-bar button of its own.
void TForm::MakeToolWindow() {
    // The new bit is added to the present ones, which keeps keyboard navigation into containers
    // and file drops working. FixClientSize reads this style to work out the frame, so call this
    // first.
    const LONG_PTR extended = ::GetWindowLongPtrW(window_->Handle, GWL_EXSTYLE);
    ::SetWindowLongPtrW(window_->Handle, GWL_EXSTYLE, extended | WS_EX_TOOLWINDOW);
}

void TForm::ApplyFormLook() {
    // With no inherited font given, whatever the settings leave out comes from the system's
    // default GUI font.
    window_->Font = MakeFont(font_, nullptr, window_->FontDpi);
    if (colour_) window_->Background = BrushOf(*colour_);
}

// The system's dialog navigation follows the order of the windows.
void TForm::SetTabChain(const std::vector<NativeWidget>& chain) {
    // Each window is placed directly behind the one before it: for A, B, C, first B behind A, then
    // C behind B. A chain of one or none changes nothing.
    for (std::size_t i = 1; i < chain.size(); ++i)
        ::SetWindowPos(chain[i], chain[i - 1], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int TForm::MeasuredTextHeight() const {
    HDC dc = ::GetDC(window_->Handle);
    // A fresh device context holds the system font, so the form's own must be selected or the
    // height would be that of another face. The old one goes back before the context is released.
    const HGDIOBJ old = ::SelectObject(dc, window_->Font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(window_->Handle, dc);
    return metrics.tmHeight;
}

int TForm::DisplayDpi() const { return static_cast<int>(DpiOf(window_->Handle)); }

void TForm::FixClientSize(int width, int height) {
    // Grows the client area to the outer size. If the frame adds 8 pixels at the sides and bottom
    // and 31 on top, 400 by 300 becomes the rectangle -8, -31, 408, 308, hence a window of 416 by
    // 339.
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_->Handle, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(::GetWindowLongPtrW(window_->Handle, GWL_EXSTYLE)),
                               window_->FontDpi);
    ::SetWindowPos(window_->Handle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The form's font first, since the layout's scale follows its text's height; the controls'
// fonts last, since read-only fields and the memo fit their text to their laid-out size.
void TForm::FitToDisplay(int dpi) {
    // Set before anything else, as the form's font and the frame size are both worked out from it.
    window_->FontDpi = static_cast<UINT>(dpi);
    ApplyFormLook();
    LayOut(dpi);
    for (const auto& entry : drawn_) entry.first->ApplyFont(window_->FontDpi);
}

}  // namespace tessary::widgets
