#include "font_settings.h"

#include <cstdlib>

namespace tessary::widgets {

bool FontSettings::Take(const Property& property) {
    if (property.Name == "Font.Name") {
        Name = property.AsString();
    } else if (property.Name == "Font.Height") {
        // A negative height is the character height, which a pixel size also means; the cell
        // height (positive) is taken as the same, near enough for the fonts used here.
        Height = std::abs(property.AsNumber());
    } else if (property.Name == "Font.Style") {
        const std::vector<std::string>& styles = property.AsSet();
        for (const std::string& style : styles)
            if (style != "fsBold") property.RaiseBadValue("[] or [fsBold]");
        Bold = !styles.empty();
    } else if (property.Name == "Font.Color") {
        Colour = NamedColour(property);
    } else {
        return false;
    }
    return true;
}

TColor NamedColour(const Property& property) {
    const std::string& name = property.AsIdentifier();
    if (name == "clRed") return {TColor::Kind::Rgb, 0xFF0000};
    if (name == "clGreen") return {TColor::Kind::Rgb, 0x008000};
    if (name == "clBlue") return {TColor::Kind::Rgb, 0x0000FF};
    if (name == "clWindowText") return {TColor::Kind::WindowText};
    // Menus and button faces share the window's background in the styles used here.
    if (name == "clBtnFace" || name == "clMenu") return {TColor::Kind::ButtonFace};
    property.RaiseBadValue("a known colour name");
}

}  // namespace tessary::widgets
