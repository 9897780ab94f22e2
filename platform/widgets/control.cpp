/*
 * Applies one setting of a form description to a control. Bounds, enabled state and tab stop reach
 * the widget at once, while tab order, hint, colour and frame style are kept in fields.
 */
#include "control.h"

namespace tessary::widgets {

bool TControl::SetProperty(const Property& property) {
    const std::string& name = property.Name;
    // Starts from the present bounds, so that Width, for example, changes alone and the other
    // three values are written back as they were.
    TRect bounds = BoundsRect();
    if (name == "Left") {
        bounds.Left = property.AsNumber();
    } else if (name == "Top") {
        bounds.Top = property.AsNumber();
    } else if (name == "Width") {
        bounds.Width = property.AsNumber();
    } else if (name == "Height") {
        bounds.Height = property.AsNumber();
    } else if (name == "Enabled") {
        SetEnabled(property.AsBoolean());
    } else if (name == "TabOrder") {
        tabOrder_ = property.AsNumber();
    } else if (name == "TabStop") {
        SetTabStop(property.AsBoolean());
    } else if (name == "Hint") {
        hint_ = property.AsString();
    } else if (name == "ShowHint") {
        showHint_ = property.AsBoolean();
    } else if (name == "Color") {
        colour_ = NamedColour(property);
    } else if (name == "Ctl3D") {
        ctl3d_ = property.AsBoolean();
    } else {
        // Names unknown here go to the font settings, whose answer becomes the result.
        return font_.Take(property);
    }
    SetBoundsRect(bounds);
    return true;
}

}  // namespace tessary::widgets
