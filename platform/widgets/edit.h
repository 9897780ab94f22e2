#pragma once

#include "control.h"

#include <string>

namespace tessary::widgets {

// A one-line text field.
class TEdit : public TControl {
public:
    TEdit(std::string name, NativeWidget parent);
    std::string Text() const;
    // Also from a command's work, which waits until the window has taken the text.
    void SetText(const std::string& text);
    bool ReadOnly() const;
    bool SetProperty(const Property& property) override;
};

}  // namespace tessary::widgets
