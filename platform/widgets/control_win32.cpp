#include "control.h"

#include "win32_windows.h"

namespace tessary::widgets {

TControl::TControl(std::string name, NativeWidget widget) : TComponent(std::move(name)), widget_(widget) {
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

// A control takes its parent's font unless it names one of its own; colours are painted as
// the parent asks for them (WM_CTLCOLOR*). Hints are not shown on Windows.
void TControl::Loaded() {
    const auto inherited = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(widget_), WM_GETFONT, 0, 0));
    const bool ownFont = font_.Name || font_.Height || font_.Bold;
    ::SendMessageW(widget_, WM_SETFONT, reinterpret_cast<WPARAM>(ownFont ? MakeFont(font_, inherited) : inherited), FALSE);
    if (!ctl3d_) {
        const LONG_PTR extended = ::GetWindowLongPtrW(widget_, GWL_EXSTYLE);
        ::SetWindowLongPtrW(widget_, GWL_EXSTYLE, extended & ~WS_EX_CLIENTEDGE);
        ::SetWindowPos(widget_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

}  // namespace tessary::widgets
