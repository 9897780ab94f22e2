#pragma once

#include "component.h"
#include "font_settings.h"
#include "native_widget.h"

#include <optional>
#include <string>

namespace tessary::widgets {

// A visible component: one native widget with a position in its parent, a tab order, a font,
// a background colour and an optional hint.
class TControl : public TComponent {
public:
    TControl(std::string name, NativeWidget widget);

    NativeWidget Widget() const { return widget_; }
    TRect BoundsRect() const;
    void SetBoundsRect(const TRect& bounds);

    bool Enabled() const;
    // Also from a command's work, which waits until the window has taken the change.
    void SetEnabled(bool enabled);

    std::optional<int> TabOrder() const { return tabOrder_; }
    bool TabStop() const;

    bool SetProperty(const Property& property) override;
    void Loaded() override;

    // The text colour and font the description gives, and the background colour.
    const FontSettings& Font() const { return font_; }
    const std::optional<TColor>& Colour() const { return colour_; }
#ifdef _WIN32
    // Gives the widget its font at `dpi`: when loaded at the density the layout is drawn for,
    // then at the display's once the form is laid out, and again on a move to another display.
    void ApplyFont(unsigned dpi);
#endif

protected:
#ifdef _WIN32
    // Puts `widget` in place of the control's window, which is destroyed: Win32 fixes some
    // styles of a control when the window is made.
    void ReplaceWidget(NativeWidget widget);
#endif

private:
    void SetTabStop(bool tabStop);

    NativeWidget widget_;
    FontSettings font_;
    std::optional<TColor> colour_;
    std::optional<int> tabOrder_;
    std::string hint_;
    bool showHint_ = false;
    bool ctl3d_ = true;
};

}  // namespace tessary::widgets
