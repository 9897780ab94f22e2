#pragma once

// The window-system object behind a component: a Qt widget, or a Win32 window handle.
#ifdef _WIN32
struct HWND__;
namespace tessary::widgets {
using NativeWidget = HWND__*;
}
#else
class QWidget;
namespace tessary::widgets {
using NativeWidget = QWidget*;
}
#endif

namespace tessary::widgets {

// Left, Top, Width and Height within the parent, in pixels.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TRect&) const = default;
};

}  // namespace tessary::widgets
