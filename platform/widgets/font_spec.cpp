#include "font_spec.h"

#include <QApplication>
#include <QFontDatabase>

#include <cstdlib>
#include <map>

namespace tessary::widgets {

namespace {
std::map<QString, QString>& BoldFaces() {
    static std::map<QString, QString> faces;
    return faces;
}
}  // namespace

void SetBoldFace(const QString& family, const QString& boldFamily) { BoldFaces()[family] = boldFamily; }

bool FontSpec::Take(const Property& property) {
    if (property.Name == "Font.Name") {
        name_ = QString::fromStdString(property.AsString());
    } else if (property.Name == "Font.Height") {
        // A negative height is the character height, which Qt's pixel size also means; the
        // cell height (positive) is taken as the same, near enough for the fonts used here.
        height_ = std::abs(property.AsNumber());
    } else if (property.Name == "Font.Style") {
        const std::vector<std::string>& styles = property.AsSet();
        for (const std::string& style : styles)
            if (style != "fsBold") property.RaiseBadValue("[] or [fsBold]");
        bold_ = !styles.empty();
    } else if (property.Name == "Font.Color") {
        colour_ = NamedColour(property);
    } else {
        return false;
    }
    return true;
}

QFont FontSpec::Apply(QFont font) const {
    if (name_) font.setFamily(*name_);
    if (height_) font.setPixelSize(*height_);
    if (bold_) font.setBold(*bold_);
    if (font.bold()) {
        const auto face = BoldFaces().find(font.family());
        if (face != BoldFaces().end() && !QFontDatabase::styles(font.family()).contains(QLatin1String("Bold")))
            font.setFamily(face->second);
    }
    return font;
}

void FontSpec::ApplyColour(QPalette& palette) const {
    if (!colour_) return;
    // A disabled control keeps the style's greyed text.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, *colour_);
}

QColor NamedColour(const Property& property) {
    const std::string& name = property.AsIdentifier();
    if (name == "clRed") return QColor(0xFF, 0x00, 0x00);
    if (name == "clGreen") return QColor(0x00, 0x80, 0x00);
    if (name == "clBlue") return QColor(0x00, 0x00, 0xFF);
    if (name == "clWindowText") return QApplication::palette().color(QPalette::WindowText);
    // Menus and button faces share the window's background in the style used here.
    if (name == "clBtnFace" || name == "clMenu")
        return QApplication::palette().color(QPalette::Window);
    property.RaiseBadValue("a known colour name");
}

}  // namespace tessary::widgets
