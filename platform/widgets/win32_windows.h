#pragma once

#include "control.h"

#include <string>
#include <windows.h>

namespace tessary::widgets {

// Small pieces the Win32 side of the components shares.

// The application's hidden window, which owns the forms and carries the title and icon.
HWND ApplicationWindow();

// A child window of a system class (BUTTON, EDIT, STATIC, the progress bar) inside `parent`.
HWND CreateChild(const wchar_t* windowClass, DWORD style, DWORD extendedStyle, HWND parent);

std::wstring WindowText(HWND window);
// The size of `text` in the window's font.
SIZE TextExtent(HWND window, const std::wstring& text);
// How many characters from the start of `text` fit in `width` pixels of the window's font.
int CharactersThatFit(HWND window, const std::wstring& text, int width);
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& text);

// The control a child window belongs to, or nullptr for windows that are no control's.
TControl* ControlOf(HWND window);

// The dots per inch of the display the window is on (96 at 100 %): the program declares itself
// aware of each display's density, so the system no longer stretches its windows as pictures.
UINT DpiOf(HWND window);
// A font as the settings ask for it, starting from `inherited`; a height in the settings is in
// pixels at 96 dots per inch and grows with `dpi`. One font per look, kept as long as the program.
HFONT MakeFont(const FontSettings& settings, HFONT inherited, UINT dpi);
COLORREF ColourRef(const TColor& colour);
// A brush of that colour, made once per colour.
HBRUSH BrushOf(const TColor& colour);

// Colours a control's text and background as its settings ask, for WM_CTLCOLOR*.
LRESULT PaintColours(HWND control, HDC dc, HBRUSH background);

// Forwards the messages a container's children send their parent (commands, colours) to the
// form, since the system's group box would keep them for itself, and lets the form paint the
// box's background.
void ForwardChildMessagesToForm(HWND container);

}  // namespace tessary::widgets
