/*
 * Turns font and colour settings into Qt fonts, palettes and colours. A setting that is absent
 * leaves the font or palette as it was passed in. Substitute bold families live in one table for
 * the whole process, which QtFont consults as it builds a font, so SetBoldFace must be called
 * before the fonts that need it are made.
 */
#include "qt_fonts.h"

#include <QApplication>
#include <QFontDatabase>

#include <map>

namespace tessary::widgets {

namespace {
std::map<QString, QString>& BoldFaces() {
    static std::map<QString, QString> faces;
    return faces;
}
}  // namespace

void SetBoldFace(const QString& family, const QString& boldFamily) { BoldFaces()[family] = boldFamily; }

QFont QtFont(const FontSettings& settings, QFont font) {
    if (settings.Name) font.setFamily(QString::fromStdString(*settings.Name));
    if (settings.Height) font.setPixelSize(*settings.Height);
    if (settings.Bold) font.setBold(*settings.Bold);
    // Tests the finished font, since bold may be inherited and not set here. A family with a Bold
    // style of its own keeps it even if a substitute is registered.
    if (font.bold()) {
        const auto face = BoldFaces().find(font.family());
        if (face != BoldFaces().end() && !QFontDatabase::styles(font.family()).contains(QLatin1String("Bold")))
            font.setFamily(face->second);
    }
    return font;
}

void ApplyTextColour(const FontSettings& settings, QPalette& palette) {
    if (!settings.Colour) return;
    // A disabled control keeps the style's greyed text.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, QtColour(*settings.Colour));
}

QColor QtColour(const TColor& colour) {
    switch (colour.Source) {
    case TColor::Kind::WindowText: return QApplication::palette().color(QPalette::WindowText);
    case TColor::Kind::ButtonFace: return QApplication::palette().color(QPalette::Window);
    case TColor::Kind::Rgb: break;
    }
    return QColor::fromRgb(colour.Rgb);
}

}  // namespace tessary::widgets
