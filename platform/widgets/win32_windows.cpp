/*
 * Holds the Win32 helpers that forms and controls share for child windows, text, fonts and
 * colours. Fonts and brushes come from caches that last as long as the process, so callers share
 * the handles and must not delete them. Painting finds a control through the pointer in its
 * window's user data, then lets the control's own colours override the background the form offers.
 * Containers pass such messages up to the form, which answers for controls at any depth.
 */
#include "win32_windows.h"

#include "windows_names.h"

#include <commctrl.h>
#include <map>

namespace tessary::widgets {

HWND CreateChild(const wchar_t* windowClass, DWORD style, DWORD extendedStyle, HWND parent) {
    // Visible from the start but of no size, so nothing shows until the control is laid out.
    return ::CreateWindowExW(extendedStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

std::wstring WindowText(HWND window) {
    // One character more than the length, for the terminator: "abc" needs four. The reported
    // length may be too large, so the text is then cut to the count really copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

namespace {
// A device context of the window with the window's font chosen in it.
class FontContext {
public:
    explicit FontContext(HWND window)
        : window_(window), dc_(::GetDC(window)),
          old_(::SelectObject(dc_, reinterpret_cast<HGDIOBJ>(::SendMessageW(window, WM_GETFONT, 0, 0)))) {}
    ~FontContext() {
        ::SelectObject(dc_, old_);
        ::ReleaseDC(window_, dc_);
    }
    // A copy would restore the font and release the same context twice.
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;
    HDC Dc() const { return dc_; }

private:
    HWND window_;
    // Must stay declared before old_: members are initialised in this order, and selecting the
    // font needs the context.
    HDC dc_;
    HGDIOBJ old_;
};
}  // namespace

SIZE TextExtent(HWND window, const std::wstring& text) {
    const FontContext context(window);
    SIZE size{};
    ::GetTextExtentPoint32W(context.Dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

int CharactersThatFit(HWND window, const std::wstring& text, int width) {
    const FontContext context(window);
    int fit = 0;
    SIZE size{};
    ::GetTextExtentExPointW(context.Dc(), text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr, &size);
    return fit;
}

std::string WindowTextUtf8(HWND window) { return Utf8Name(WindowText(window)); }

void SetWindowTextUtf8(HWND window, const std::string& text) { ::SetWindowTextW(window, WideName(text).c_str()); }

// Only for windows of controls: a form's window keeps a FormWindow pointer in the same slot, which
// this cast would misread. A null window gives null.
TControl* ControlOf(HWND window) { return reinterpret_cast<TControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA)); }

UINT DpiOf(HWND window) {
    const UINT dpi = ::GetDpiForWindow(window);
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

HFONT MakeFont(const FontSettings& settings, HFONT inherited, UINT dpi) {
    LOGFONTW font{};
    ::GetObjectW(inherited ? inherited : ::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (settings.Name) {
        const std::wstring face = WideName(*settings.Name);
        lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
    }
    // Heights are pixels at 96 dots per inch, so 12 at 144 becomes -18; the minus sign asks for
    // character height without internal leading. An inherited height is not scaled.
    if (settings.Height) font.lfHeight = -::MulDiv(*settings.Height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    if (settings.Bold) font.lfWeight = *settings.Bold ? FW_BOLD : FW_NORMAL;
    // Moving between displays asks for the same looks again.
    static std::map<std::wstring, HFONT> fonts;
    // The key is the whole LOGFONTW taken as characters, with the length given so that zeros
    // inside do not end it.
    HFONT& made = fonts[std::wstring(reinterpret_cast<const wchar_t*>(&font), sizeof font / sizeof(wchar_t))];
    if (!made) made = ::CreateFontIndirectW(&font);
    return made;
}

COLORREF ColourRef(const TColor& colour) {
    switch (colour.Source) {
    case TColor::Kind::WindowText: return ::GetSysColor(COLOR_WINDOWTEXT);
    case TColor::Kind::ButtonFace: return ::GetSysColor(COLOR_BTNFACE);
    case TColor::Kind::Rgb: break;
    }
    // The setting keeps red in the high byte and COLORREF in the low one: 0x102030 becomes
    // 0x00302010.
    return RGB((colour.Rgb >> 16) & 0xFF, (colour.Rgb >> 8) & 0xFF, colour.Rgb & 0xFF);
}

HBRUSH BrushOf(const TColor& colour) {
    static std::map<COLORREF, HBRUSH> brushes;
    // Keyed by the resolved colour, so a system colour that has changed gets a new brush.
    const COLORREF ref = ColourRef(colour);
    HBRUSH& brush = brushes[ref];
    if (!brush) brush = ::CreateSolidBrush(ref);
    return brush;
}

LRESULT PaintColours(HWND window, HDC dc, HBRUSH background) {
    const TControl* control = ControlOf(window);
    if (control && control->Font().Colour) ::SetTextColor(dc, ColourRef(*control->Font().Colour));
    if (control && control->Colour()) background = BrushOf(*control->Colour());
    LOGBRUSH fill{};
    ::GetObjectW(background, sizeof fill, &fill);
    ::SetBkColor(dc, fill.lbColor);
    // The text background was set to this brush's own colour, so no differently coloured box shows
    // behind the letters.
    return reinterpret_cast<LRESULT>(background);
}

namespace {
LRESULT CALLBACK ForwardToForm(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_ERASEBKGND:  // the form's background shows through the box
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        // Controls notify their direct parent only. GA_ROOT reaches the form past nested
        // containers, and the unchanged lParam still names the control that sent the message.
        return ::SendMessageW(::GetAncestor(window, GA_ROOT), message, wParam, lParam);
    default:
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
}
}  // namespace

void ForwardChildMessagesToForm(HWND container) { ::SetWindowSubclass(container, ForwardToForm, 1, 0); }

}  // namespace tessary::widgets
