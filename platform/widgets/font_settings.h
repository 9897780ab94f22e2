#pragma once

#include "form_description.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tessary::widgets {

// A colour as the form description names it: an RGB value, or one of the system's colours,
// which each platform looks up in its own way.
struct TColor {
    enum class Kind { Rgb, WindowText, ButtonFace };
    Kind Source = Kind::Rgb;
    std::uint32_t Rgb = 0;  // 0xRRGGBB when Source is Rgb
    bool operator==(const TColor&) const = default;
};

// clRed, clGreen, clBlue, clWindowText, clBtnFace, clMenu; raises for other names.
TColor NamedColour(const Property& property);

// The Font.Name, Font.Height, Font.Style and Font.Color settings of one control. Settings
// left out are taken from the font the control would otherwise inherit.
class FontSettings {
public:
    // Takes a Font.* property; false for any other.
    bool Take(const Property& property);
    bool IsSet() const { return Name || Height || Bold || Colour; }

    std::optional<std::string> Name;
    std::optional<int> Height;  // pixels
    std::optional<bool> Bold;
    std::optional<TColor> Colour;
};

}  // namespace tessary::widgets
