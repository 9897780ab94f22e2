#pragma once

#include "control.h"

#include <string>

namespace tessary::widgets {

// A box with a caption that the user ticks.
class TCheckBox : public TControl {
public:
    TCheckBox(std::string name, NativeWidget parent);
    std::string Caption() const;
    // Read on the window's thread, also when a command's work asks.
    bool Checked() const;
    void SetChecked(bool checked);
    bool SetProperty(const Property& property) override;
};

}  // namespace tessary::widgets
