#include "control.h"

#include "application.h"
#include "win32_windows.h"
#include "windows_names.h"

#include <commctrl.h>
#include <uxtheme.h>

namespace tessary::widgets {

TControl::TControl(std::string name, NativeWidget widget) : TComponent(std::move(name)), widget_(widget) {
    ::SetWindowLongPtrW(widget_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TControl::ReplaceWidget(NativeWidget widget) {
    ::DestroyWindow(widget_);
    widget_ = widget;
    ::SetWindowLongPtrW(widget_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TRect TControl::BoundsRect() const {
    RECT r{};
    ::GetWindowRect(widget_, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(widget_), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::SetBoundsRect(const TRect& bounds) { ::MoveWindow(widget_, bounds.Left, bounds.Top, bounds.Width, bounds.Height, TRUE); }

bool TControl::Enabled() const { return ::IsWindowEnabled(widget_); }

// From a command's work too: the system hands the change to the window's thread and waits.
void TControl::SetEnabled(bool enabled) { ::EnableWindow(widget_, enabled); }

bool TControl::TabStop() const { return ::GetWindowLongPtrW(widget_, GWL_STYLE) & WS_TABSTOP; }

void TControl::SetTabStop(bool tabStop) {
    const LONG_PTR style = ::GetWindowLongPtrW(widget_, GWL_STYLE);
    ::SetWindowLongPtrW(widget_, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

namespace {

// The form's one tooltip window, which shows every control's hint.
HWND HintWindowOf(HWND control) {
    const HWND form = ::GetAncestor(control, GA_ROOT);
    if (const auto hints = reinterpret_cast<HWND>(::GetPropW(form, L"TessaryHints"))) return hints;
    const HWND hints = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr,
                                         ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(hints, TTM_SETDELAYTIME, TTDT_INITIAL, Application ? Application->HintPause() : 500);
    ::SendMessageW(hints, TTM_SETDELAYTIME, TTDT_AUTOPOP, Application ? Application->HintHidePause() : 2500);
    ::SetPropW(form, L"TessaryHints", hints);
    return hints;
}

void ShowHint(HWND control, const std::string& hint) {
    std::wstring text = WideName(hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = ::GetAncestor(control, GA_ROOT);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();
    ::SendMessageW(HintWindowOf(control), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

// A control takes its parent's font unless it names one of its own; colours are painted as
// the parent asks for them (WM_CTLCOLOR*). A control drawn in the visual style takes its text
// colour from the style and ignores the parent's, so one with a colour of its own is drawn
// without the style.
void TControl::Loaded() {
    if (font_.Colour) ::SetWindowTheme(widget_, L"", L"");
    ApplyFont(USER_DEFAULT_SCREEN_DPI);
    if (!ctl3d_) {
        const LONG_PTR extended = ::GetWindowLongPtrW(widget_, GWL_EXSTYLE);
        ::SetWindowLongPtrW(widget_, GWL_EXSTYLE, extended & ~WS_EX_CLIENTEDGE);
        ::SetWindowPos(widget_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    if (showHint_ && !hint_.empty()) ShowHint(widget_, hint_);
}

void TControl::ApplyFont(unsigned dpi) {
    const auto inherited = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(widget_), WM_GETFONT, 0, 0));
    const bool ownFont = font_.Name || font_.Height || font_.Bold;
    const HFONT font = ownFont ? MakeFont(font_, inherited, dpi) : inherited;
    ::SendMessageW(widget_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace tessary::widgets
