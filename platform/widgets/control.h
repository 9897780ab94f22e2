#pragma once

#include "component.h"
#include "font_spec.h"

#include <QWidget>

#include <optional>

namespace tessary::widgets {

// A visible component: one Qt widget with a position in its parent, a tab order, a font, a
// background colour and an optional hint.
class TControl : public TComponent {
public:
    TControl(std::string name, QWidget* widget);

    QWidget* Widget() const { return widget_; }
    // Left, Top, Width and Height within the parent.
    QRect BoundsRect() const { return widget_->geometry(); }
    void SetBoundsRect(const QRect& bounds) { widget_->setGeometry(bounds); }

    bool Enabled() const { return widget_->isEnabled(); }
    // Also from a command's work, which waits until the window has taken the change.
    void SetEnabled(bool enabled);

    std::optional<int> TabOrder() const { return tabOrder_; }
    bool TabStop() const { return widget_->focusPolicy() & Qt::TabFocus; }

    bool SetProperty(const Property& property) override;
    void Loaded() override;

private:
    QWidget* widget_;
    FontSpec font_;
    std::optional<QColor> colour_;
    std::optional<int> tabOrder_;
    QString hint_;
    bool showHint_ = false;
    bool ctl3d_ = true;
};

}  // namespace tessary::widgets
