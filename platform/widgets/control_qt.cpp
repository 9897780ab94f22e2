/*
 * Carries a control's position, state and look over to its Qt widget. Bounds, enabled state and
 * tab stop live in the widget itself, so there is no second copy to keep in step. Font, colours,
 * hint and frame style wait in fields until Loaded applies them together.
 */
#include "control.h"

#include "application.h"
#include "qt_fonts.h"
#include "window_thread.h"

#include <QFrame>
#include <QWidget>

namespace tessary::widgets {

TControl::TControl(std::string name, QWidget* widget) : TComponent(std::move(name)), widget_(widget) {
    widget_->setObjectName(QString::fromStdString(Name()));
}

TRect TControl::BoundsRect() const {
    const QRect r = widget_->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

void TControl::SetBoundsRect(const TRect& bounds) { widget_->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height); }

bool TControl::Enabled() const { return widget_->isEnabled(); }

bool TControl::TabStop() const { return widget_->focusPolicy() & Qt::TabFocus; }

void TControl::SetEnabled(bool enabled) {
    // Capturing by reference relies on this call waiting until the change has been made.
    RunOnThreadOf(widget_, [&] { widget_->setEnabled(enabled); });
}

void TControl::SetTabStop(bool tabStop) {
    // Only reaching the control with Tab changes; a click may still focus it.
    const int policy = widget_->focusPolicy();
    // With Tab and click focus set (1 | 2 = 3), turning the stop off leaves click focus (2).
    widget_->setFocusPolicy(Qt::FocusPolicy(tabStop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
}


void TControl::Loaded() {
    if (font_.IsSet()) widget_->setFont(QtFont(font_, widget_->font()));
    if (font_.IsSet() || colour_) {
        QPalette palette = widget_->palette();
        ApplyTextColour(font_, palette);
        if (colour_) {
            palette.setColor(widget_->backgroundRole(), QtColour(*colour_));
            // Without this a plain child widget does not paint its background, and the colour
            // would not show.
            widget_->setAutoFillBackground(true);
        }
        widget_->setPalette(palette);
    }
    if (showHint_) {
        widget_->setToolTip(QString::fromStdString(hint_));
        widget_->setToolTipDuration(Application->HintHidePause());
    }
    // The cast gives null for widgets that are not frames, so Ctl3D has no effect on them.
    if (auto* frame = qobject_cast<QFrame*>(widget_); frame && !ctl3d_) frame->setFrameShadow(QFrame::Plain);
}

}  // namespace tessary::widgets
