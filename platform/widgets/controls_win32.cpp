#include "button.h"
#include "check_box.h"
#include "edit.h"
#include "group_box.h"
#include "label.h"
#include "memo.h"
#include "progress_bar.h"

#include "application.h"
#include "win32_windows.h"
#include "windows_names.h"

#include <algorithm>
#include <commctrl.h>

namespace tessary::widgets {

namespace {

bool Is(const Property& property, const char* name) { return property.Name == name; }

// taLeftJustify, taCenter or taRightJustify as a static or edit control's style.
LONG_PTR AlignmentStyle(const Property& property, LONG_PTR left, LONG_PTR centre, LONG_PTR right) {
    const std::string& value = property.AsIdentifier();
    if (value == "taLeftJustify") return left;
    if (value == "taCenter") return centre;
    if (value == "taRightJustify") return right;
    property.RaiseBadValue("taLeftJustify, taCenter or taRightJustify");
}

void ReplaceStyle(HWND window, LONG_PTR mask, LONG_PTR bits) {
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    ::SetWindowLongPtrW(window, GWL_STYLE, (style & ~mask) | bits);
}

// ReadOnly and BorderStyle, which both kinds of edit control take; false for other settings.
bool TakeEditSetting(HWND window, const Property& property) {
    if (Is(property, "ReadOnly")) {
        ::SendMessageW(window, EM_SETREADONLY, property.AsBoolean(), 0);
    } else if (Is(property, "BorderStyle")) {
        const LONG_PTR extended = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
        const bool none = property.AsIdentifier() == "bsNone";
        ::SetWindowLongPtrW(window, GWL_EXSTYLE, none ? extended & ~WS_EX_CLIENTEDGE : extended | WS_EX_CLIENTEDGE);
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    } else {
        return false;
    }
    return true;
}

}  // namespace

TButton::TButton(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, parent)) {}

std::string TButton::Caption() const { return WindowTextUtf8(Widget()); }

bool TButton::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    SetWindowTextUtf8(Widget(), property.AsString());
    return true;
}

bool TButton::SetEvent(const std::string& event, TNotifyEvent handler) {
    if (event != "OnClick") return false;
    OnClick = std::move(handler);
    return true;
}

TEdit::TEdit(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, parent)) {}

std::string TEdit::Text() const { return WindowTextUtf8(Widget()); }

// The system hands the text to the window's thread and waits, also from a command's work.
void TEdit::SetText(const std::string& text) { SetWindowTextUtf8(Widget(), text); }

bool TEdit::ReadOnly() const { return ::GetWindowLongPtrW(Widget(), GWL_STYLE) & ES_READONLY; }

bool TEdit::SetProperty(const Property& property) {
    if (Is(property, "Text")) {
        SetWindowTextUtf8(Widget(), property.AsString());
    } else if (!TakeEditSetting(Widget(), property)) {
        return TControl::SetProperty(property);
    }
    return true;
}

TLabel::TLabel(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, parent)) {}

std::string TLabel::Caption() const { return WindowTextUtf8(Widget()); }

bool TLabel::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        SetWindowTextUtf8(Widget(), property.AsString());
    } else if (Is(property, "Alignment")) {
        ReplaceStyle(Widget(), SS_TYPEMASK, AlignmentStyle(property, SS_LEFT, SS_CENTER, SS_RIGHT));
    } else if (Is(property, "AutoSize")) {
        autoSize_ = property.AsBoolean();
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

void TLabel::Loaded() {
    TControl::Loaded();
    if (!autoSize_) return;
    HDC dc = ::GetDC(Widget());
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(Widget(), WM_GETFONT, 0, 0)));
    const std::wstring text = WindowText(Widget());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(Widget(), dc);
    const TRect bounds = BoundsRect();
    SetBoundsRect({bounds.Left, bounds.Top, size.cx, size.cy});
}

TProgressBar::TProgressBar(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(PROGRESS_CLASSW, 0, 0, parent)) {}

int TProgressBar::Position() const { return static_cast<int>(::SendMessageW(Widget(), PBM_GETPOS, 0, 0)); }

// Posted, so that a command's work goes on without waiting for the window.
void TProgressBar::SetPosition(int position) {
    if (requested_.exchange(position) == position) return;
    ::PostMessageW(Widget(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool TProgressBar::SetProperty(const Property& property) {
    if (Is(property, "Min")) {
        ::SendMessageW(Widget(), PBM_SETRANGE32, property.AsNumber(), ::SendMessageW(Widget(), PBM_GETRANGE, FALSE, 0));
    } else if (Is(property, "Max")) {
        ::SendMessageW(Widget(), PBM_SETRANGE32, ::SendMessageW(Widget(), PBM_GETRANGE, TRUE, 0), property.AsNumber());
    } else if (Is(property, "Position")) {
        requested_ = property.AsNumber();
        ::SendMessageW(Widget(), PBM_SETPOS, static_cast<WPARAM>(requested_.load()), 0);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TGroupBox::TGroupBox(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT, parent)) {
    ForwardChildMessagesToForm(Widget());
}

std::string TGroupBox::Caption() const { return WindowTextUtf8(Widget()); }

bool TGroupBox::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    SetWindowTextUtf8(Widget(), property.AsString());
    return true;
}

TMemo::TMemo(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"EDIT", ES_MULTILINE | WS_TABSTOP, WS_EX_CLIENTEDGE, parent)) {}

std::vector<std::string> TMemo::Lines() const {
    const std::string text = WindowTextUtf8(Widget());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; start <= text.size(); start = end + 2) {
        end = std::min(text.find("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

bool TMemo::SetProperty(const Property& property) {
    if (Is(property, "Lines")) {
        const std::vector<std::string>& lines = property.AsStrings();
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
        SetWindowTextUtf8(Widget(), text);
    } else if (Is(property, "Alignment")) {
        ReplaceStyle(Widget(), ES_LEFT | ES_CENTER | ES_RIGHT, AlignmentStyle(property, ES_LEFT, ES_CENTER, ES_RIGHT));
    } else if (!TakeEditSetting(Widget(), property)) {
        return TControl::SetProperty(property);
    }
    return true;
}

TCheckBox::TCheckBox(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, parent)) {}

std::string TCheckBox::Caption() const { return WindowTextUtf8(Widget()); }

// The system asks the window's thread, also when a command's work reads it.
bool TCheckBox::Checked() const { return ::SendMessageW(Widget(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) { ::SendMessageW(Widget(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

bool TCheckBox::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        SetWindowTextUtf8(Widget(), property.AsString());
    } else if (Is(property, "Checked")) {
        SetChecked(property.AsBoolean());
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

}  // namespace tessary::widgets
