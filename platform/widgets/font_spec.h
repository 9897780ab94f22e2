#pragma once

#include "form_description.h"

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>

namespace tessary::widgets {

// The Font.Name, Font.Height, Font.Style and Font.Color settings of one control. Settings
// left out are taken from the font the control would otherwise inherit.
class FontSpec {
public:
    // Takes a Font.* property; false for any other.
    bool Take(const Property& property);
    bool IsSet() const { return name_ || height_ || bold_ || colour_; }
    QFont Apply(QFont inherited) const;
    void ApplyColour(QPalette& palette) const;

private:
    std::optional<QString> name_;
    std::optional<int> height_;
    std::optional<bool> bold_;
    std::optional<QColor> colour_;
};

// Names a face to draw a family's bold in, for families that have no bold of their own
// (bitmap fonts, which Qt does not embolden).
void SetBoldFace(const QString& family, const QString& boldFamily);

// clRed, clGreen, clBlue, clWindowText, clBtnFace, clMenu; raises for other names.
QColor NamedColour(const Property& property);

}  // namespace tessary::widgets
