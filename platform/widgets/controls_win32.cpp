/*
 * Builds the controls from native windows: each constructor has CreateChild make a window of a
 * system class and hands it to TControl. SetProperty turns named properties into window text,
 * styles or messages, and Loaded then applies the font with WM_SETFONT. That message also sets off
 * the subclass procedures that widen a read-only edit or cut a memo's rules, so text and styles
 * must be in place before it. The window holds the shown state and the getters ask it. Setting a
 * memo's alignment replaces its window, so a handle taken from Widget() must not be kept across
 * SetProperty.
 */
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
#include <uxtheme.h>
#include <vsstyle.h>

namespace tessary::widgets {

namespace {

bool Is(const Property& property, const char* name) { return property.Name == name; }

// taLeftJustify, taCenter or taRightJustify as a static or edit control's style.
LONG_PTR AlignmentStyle(const Property& property, LONG_PTR left, LONG_PTR centre, LONG_PTR right) {
    // The caller passes the three style values because static and edit controls have different
    // constants for them. RaiseBadValue must not return, as no style follows it.
    const std::string& value = property.AsIdentifier();
    if (value == "taLeftJustify") return left;
    if (value == "taCenter") return centre;
    if (value == "taRightJustify") return right;
    property.RaiseBadValue("taLeftJustify, taCenter or taRightJustify");
}

// The bits under mask are cleared before the new ones are set; otherwise a change from centre to
// right would leave a mixture of both.
void ReplaceStyle(HWND window, LONG_PTR mask, LONG_PTR bits) {
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    ::SetWindowLongPtrW(window, GWL_STYLE, (style & ~mask) | bits);
}

// ReadOnly and BorderStyle, which both kinds of edit control take; false for other settings.
bool TakeEditSetting(HWND window, const Property& property) {
    // An existing edit control changes its read-only state by message; the message also updates
    // ES_READONLY, which ReadOnly and GrowReadOnlyToText test.
    if (Is(property, "ReadOnly")) {
        ::SendMessageW(window, EM_SETREADONLY, property.AsBoolean(), 0);
    } else if (Is(property, "BorderStyle")) {
        // The border is an extended style. Windows keeps using the old frame until
        // SWP_FRAMECHANGED makes it calculate the frame again, so the SetWindowPos call, which
        // moves and sizes nothing, is needed.
        const LONG_PTR extended = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
        const bool none = property.AsIdentifier() == "bsNone";
        ::SetWindowLongPtrW(window, GWL_EXSTYLE, none ? extended & ~WS_EX_CLIENTEDGE : extended | WS_EX_CLIENTEDGE);
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    } else {
        // Tells the caller to offer the property to TControl instead.
        return false;
    }
    return true;
}

// The lines of an edit control's text, which ends each but the last with CR LF.
template <class String>
std::vector<String> SplitLines(const String& text) {
    std::vector<String> lines;
    // For "ab\r\ncd" the first pass takes 0 to 2 and the next starts at 4, past the CR LF; it ends
    // at 6, and the start of 8 stops the loop. Because the test is <=, empty text gives one empty
    // line and a final CR LF is followed by an empty line.
    for (std::size_t start = 0, end; start <= text.size(); start = end + 2) {
        // Without another CR, find gives npos, which min turns into the end of the text.
        end = std::min(text.find(typename String::value_type('\r'), start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

template <class String>
String JoinLines(const std::vector<String>& lines) {
    String text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The separator goes before every line but the first, so none trails and SplitLines
        // followed by JoinLines gives back text broken by CR LF unchanged. No lines at all give
        // empty text.
        if (i > 0) text += {'\r', '\n'};
        text += lines[i];
    }
    return text;
}

// A window like `window`, its style changed, made in its place: an edit control takes its
// alignment only when it is made.
HWND RemadeWithStyle(HWND window, LONG_PTR mask, LONG_PTR bits) {
    // The class name is read from the old window, so the new one is of the same system class.
    wchar_t windowClass[32]{};
    ::GetClassNameW(window, windowClass, 32);
    // The other style bits are carried over, among them ES_READONLY, and so is the extended style
    // with its border. ReadOnly and BorderStyle may therefore be set before or after the
    // alignment.
    const auto style = static_cast<DWORD>((::GetWindowLongPtrW(window, GWL_STYLE) & ~mask) | bits);
    const HWND remade = CreateChild(windowClass, style, static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE)),
                                    ::GetParent(window));
    // SetWindowPos wants a child's position in its parent's coordinates, while GetWindowRect gives
    // screen ones. Inserting the new window right behind the old one keeps its place in the Z
    // order, which is also the tab order.
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(remade, window, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    ::SetWindowTextW(remade, WindowText(window).c_str());
    // The old window still exists; the caller destroys it through ReplaceWidget. Font and subclass
    // are not carried over: the subclass has to be installed again, and the font comes with
    // Loaded.
    return remade;
}

// A read-only edit shows its whole text in the font it is given: where the text would not fit
// it grows, about its centre.
LRESULT CALLBACK GrowReadOnlyToText(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The edit takes the new font first, so that its text and margins are measured with that font
    // in place.
    const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
    // ReadOnly must already be set when the font arrives. Text set later does not resize the edit
    // until the next WM_SETFONT.
    if (message != WM_SETFONT || !(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY)) return result;
    RECT outer{}, inner{};
    ::GetWindowRect(edit, &outer);
    ::GetClientRect(edit, &inner);
    const auto margins = static_cast<DWORD>(::SendMessageW(edit, EM_GETMARGINS, 0, 0));
    const int caret = 1;
    // Adds up text, both margins, room for the caret and the frame, which is the outer width less
    // the client width. Text of 114, margins of 1 and 1, a caret of 1 and a frame of 4 need 121.
    const int needed = TextExtent(edit, WindowText(edit)).cx + LOWORD(margins) + HIWORD(margins) + caret +
                       (outer.right - outer.left) - inner.right;
    const int width = outer.right - outer.left;
    // The edit only ever grows. From a width of 100 to the needed 121 the left edge moves by (21 +
    // 1) / 2 = 11, which leaves 10 for the right side.
    if (needed <= width) return result;
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(edit), reinterpret_cast<POINT*>(&outer), 2);
    ::SetWindowPos(edit, nullptr, outer.left - (needed - width + 1) / 2, outer.top, needed, outer.bottom - outer.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return result;
}

// A line of one repeated character is a rule. In the font the memo is given it is cut to the
// memo's width, where it would otherwise wrap onto a second line and push the lines below down.
LRESULT CALLBACK FitRulesToWidth(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The default procedure runs first, since the formatting rectangle and the width of the
    // characters depend on the new font.
    const LRESULT result = ::DefSubclassProc(memo, message, wParam, lParam);
    if (message != WM_SETFONT) return result;
    RECT area{};
    ::SendMessageW(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const std::wstring text = WindowText(memo);
    std::vector<std::wstring> lines = SplitLines(text);
    // Only a line of two or more equal characters counts as a rule, so ordinary text and empty
    // lines pass unchanged. If 60 of 80 hyphens fit, the line becomes 60 hyphens. The cut is made
    // in the control's own text, so Lines returns the shortened rule.
    for (std::wstring& line : lines)
        if (line.size() > 1 && line.find_first_not_of(line[0]) == std::wstring::npos)
            line.resize(static_cast<std::size_t>(CharactersThatFit(memo, line, area.right - area.left)));
    // The text is set again only if a rule was cut, which spares a needless change and repaint.
    if (const std::wstring fitted = JoinLines(lines); fitted != text) ::SetWindowTextW(memo, fitted.c_str());
    return result;
}

// The system's group box draws its caption in the visual style's colour, whatever the parent
// asks for with WM_CTLCOLORSTATIC; so the box is drawn here: the style's frame (or an etched
// one without a style) and the caption in the colours the parent gives.
LRESULT CALLBACK PaintGroupBox(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // Everything but painting stays with the system's group box and the other subclass procedures.
    if (message != WM_PAINT) return ::DefSubclassProc(box, message, wParam, lParam);
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(box, &paint);
    // A paint DC starts with the system font, so the box's own is selected before measuring. The
    // parent then sets its text and background colours on the DC in answer to WM_CTLCOLORSTATIC;
    // the brush it returns is not used.
    const HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(box, WM_GETFONT, 0, 0)));
    ::SendMessageW(::GetParent(box), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    RECT frame{};
    ::GetClientRect(box, &frame);
    // The frame's top line runs through the middle of the caption: with a text height of 16 it
    // starts at 8.
    frame.top += metrics.tmHeight / 2;
    // The theme is opened without a window, so the setting that TControl::Loaded makes on a box
    // with its own colour does not take the styled frame away.
    if (const HTHEME theme = ::OpenThemeData(nullptr, L"BUTTON")) {
        ::DrawThemeBackground(theme, dc, BP_GROUPBOX, GBS_NORMAL, &frame, nullptr);
        ::CloseThemeData(theme);
    } else {
        ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    }
    const std::wstring caption = WindowText(box);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    const int indent = metrics.tmAveCharWidth;  // the caption starts about a character in
    const int gap = 2;                          // and the frame stops short of it
    // The opaque band paints over the frame's top line behind the caption, so the text must be
    // drawn after the frame. With an indent of 7 and a caption 50 wide it reaches from 5 to 59.
    const RECT band{indent - gap, 0, indent + size.cx + gap, metrics.tmHeight};
    ::ExtTextOutW(dc, indent, 0, ETO_OPAQUE | ETO_CLIPPED, &band, caption.c_str(), static_cast<UINT>(caption.size()), nullptr);
    ::SelectObject(dc, oldFont);
    ::EndPaint(box, &paint);
    // The message has been answered in full; passing it on as well would let the system draw its
    // own caption.
    return 0;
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
    // Any other event is refused, and OnClick keeps its handler.
    if (event != "OnClick") return false;
    OnClick = std::move(handler);
    return true;
}

TEdit::TEdit(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, parent)) {
    ::SetWindowSubclass(Widget(), GrowReadOnlyToText, 1, 0);
}

std::string TEdit::Text() const { return WindowTextUtf8(Widget()); }

// The system hands the text to the window's thread and waits, also from a command's work.
void TEdit::SetText(const std::string& text) { SetWindowTextUtf8(Widget(), text); }

// Reads the style bit that EM_SETREADONLY maintains, so no copy of the state is kept.
bool TEdit::ReadOnly() const { return ::GetWindowLongPtrW(Widget(), GWL_STYLE) & ES_READONLY; }

bool TEdit::SetProperty(const Property& property) {
    if (Is(property, "Text")) {
        SetWindowTextUtf8(Widget(), property.AsString());
    } else if (!TakeEditSetting(Widget(), property)) {
        // Reached only when the name is neither Text nor one of the shared edit settings.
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
        // SS_TYPEMASK covers the alignment but not SS_NOPREFIX, so an ampersand in the caption is
        // still shown as written.
        ReplaceStyle(Widget(), SS_TYPEMASK, AlignmentStyle(property, SS_LEFT, SS_CENTER, SS_RIGHT));
    } else if (Is(property, "AutoSize")) {
        autoSize_ = property.AsBoolean();
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

void TLabel::Loaded() {
    // The base sends the font to the window, and the measuring below depends on it.
    TControl::Loaded();
    if (!autoSize_) return;
    const SIZE size = TextExtent(Widget(), WindowText(Widget()));
    const TRect bounds = BoundsRect();
    // Keeps the top left corner, in the parent's coordinates, and takes the width and height from
    // the text.
    SetBoundsRect({bounds.Left, bounds.Top, size.cx, size.cy});
}

TProgressBar::TProgressBar(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(PROGRESS_CLASSW, 0, 0, parent)) {}

// Asks the window, so the answer can lag behind SetPosition while the posted message is waiting.
int TProgressBar::Position() const { return static_cast<int>(::SendMessageW(Widget(), PBM_GETPOS, 0, 0)); }

// Posted, so that a command's work goes on without waiting for the window.
void TProgressBar::SetPosition(int position) {
    // Storing and comparing in one atomic step lets any thread report progress, and a repeated
    // position posts no message.
    if (requested_.exchange(position) == position) return;
    ::PostMessageW(Widget(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool TProgressBar::SetProperty(const Property& property) {
    // PBM_SETRANGE32 sets both limits at once, so the one not being changed is read back first:
    // PBM_GETRANGE gives the low limit for TRUE and the high one for FALSE. With a range of 0 to
    // 100, a Min of 10 sends 10 and 100.
    if (Is(property, "Min")) {
        ::SendMessageW(Widget(), PBM_SETRANGE32, property.AsNumber(), ::SendMessageW(Widget(), PBM_GETRANGE, FALSE, 0));
    } else if (Is(property, "Max")) {
        ::SendMessageW(Widget(), PBM_SETRANGE32, ::SendMessageW(Widget(), PBM_GETRANGE, TRUE, 0), property.AsNumber());
    } else if (Is(property, "Position")) {
        // Recorded so that SetPosition compares with the loaded value. The bar limits a position
        // to its current range, so Min and Max should be set before it.
        requested_ = property.AsNumber();
        ::SendMessageW(Widget(), PBM_SETPOS, static_cast<WPARAM>(requested_.load()), 0);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TGroupBox::TGroupBox(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT, parent)) {
    // Controls inside the box send their messages to the box as their parent, and the form has to
    // receive them.
    ForwardChildMessagesToForm(Widget());
    ::SetWindowSubclass(Widget(), PaintGroupBox, 2, 0);
}

std::string TGroupBox::Caption() const { return WindowTextUtf8(Widget()); }

bool TGroupBox::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    SetWindowTextUtf8(Widget(), property.AsString());
    return true;
}

TMemo::TMemo(std::string name, NativeWidget parent)
    : TControl(std::move(name), CreateChild(L"EDIT", ES_MULTILINE | WS_TABSTOP, WS_EX_CLIENTEDGE, parent)) {
    ::SetWindowSubclass(Widget(), FitRulesToWidth, 1, 0);
}

// Splits the UTF-8 text directly, which works because the bytes of CR and LF never occur inside a
// longer UTF-8 character.
std::vector<std::string> TMemo::Lines() const { return SplitLines(WindowTextUtf8(Widget())); }

bool TMemo::SetProperty(const Property& property) {
    if (Is(property, "Lines")) {
        SetWindowTextUtf8(Widget(), JoinLines(property.AsStrings()));
    } else if (Is(property, "Alignment")) {
        // AlignmentStyle is evaluated before the new window is made, so a bad value does not leave
        // a second one behind. ReplaceWidget destroys the old window and points the new one at
        // this control; the subclass went with the old window and is installed again on the new
        // one.
        ReplaceWidget(RemadeWithStyle(Widget(), ES_LEFT | ES_CENTER | ES_RIGHT,
                                      AlignmentStyle(property, ES_LEFT, ES_CENTER, ES_RIGHT)));
        ::SetWindowSubclass(Widget(), FitRulesToWidth, 1, 0);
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

// SendMessage returns after the window has handled the change, whichever thread calls.
void TCheckBox::SetChecked(bool checked) { ::SendMessageW(Widget(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

bool TCheckBox::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        SetWindowTextUtf8(Widget(), property.AsString());
    } else if (Is(property, "Checked")) {
        // Uses the same path as a change made by the program.
        SetChecked(property.AsBoolean());
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

}  // namespace tessary::widgets
