// Builds the main window as the program does, then moves it to a display of another density as
// Windows tells a window that has moved (WM_DPICHANGED), and prints, before and after, what the
// user would see change: tessary-dpi-change DPI. Each line is "client W H" (the client area),
// "checkbox L T W H" (the check box in its group), "group W H" (that group box), "font H" (the
// check box's character height) and "caption W H" (its caption's extent in that font).
#include "check_box.h"
#include "form1.h"
#include "group_box.h"
#include "start_up.h"
#include "win32_windows.h"

#include <cstdio>
#include <cwchar>
#include <windows.h>

namespace {

void Show(const char* when) {
    using tessary::Form1;
    RECT client{};
    ::GetClientRect(Form1->Widget(), &client);
    const tessary::widgets::TRect box = Form1->CheckBox1->BoundsRect();
    const tessary::widgets::TRect group = Form1->GroupBox2->BoundsRect();
    const HWND checkBox = Form1->CheckBox1->Widget();
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(checkBox, WM_GETFONT, 0, 0));
    LOGFONTW look{};
    ::GetObjectW(font, sizeof look, &look);
    const SIZE extent = tessary::widgets::TextExtent(checkBox, tessary::widgets::WindowText(checkBox));
    std::printf("%s client %ld %ld\n", when, client.right, client.bottom);
    std::printf("%s checkbox %d %d %d %d\n", when, box.Left, box.Top, box.Width, box.Height);
    std::printf("%s group %d %d\n", when, group.Width, group.Height);
    std::printf("%s font %ld\n", when, look.lfHeight < 0 ? -look.lfHeight : look.lfHeight);
    std::printf("%s caption %ld %ld\n", when, extent.cx, extent.cy);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    char name[] = "tessary-dpi-change";
    char* arguments[] = {name, nullptr};
    int count = 1;
    tessary::widgets::TApplication application(count, arguments);
    tessary::InitializeTessary(application);
    application.CreateForm(tessary::Form1);
    Show("before");
    const auto dpi = static_cast<WORD>(std::wcstol(argv[1], nullptr, 10));
    RECT suggested{100, 100, 500, 500};
    ::SendMessageW(tessary::Form1->Widget(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Show("after");
    std::fflush(stdout);
    return 0;
}
