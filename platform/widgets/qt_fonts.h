#pragma once

#include "font_settings.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace tessary::widgets {

// A font setting applied to the font a widget would otherwise inherit.
QFont QtFont(const FontSettings& settings, QFont inherited);
// The setting's colour, if any, as the text colour of every enabled state.
void ApplyTextColour(const FontSettings& settings, QPalette& palette);
QColor QtColour(const TColor& colour);

// Names a face to draw a family's bold in, for families that have no bold of their own
// (bitmap fonts, which Qt does not embolden).
void SetBoldFace(const QString& family, const QString& boldFamily);

}  // namespace tessary::widgets
