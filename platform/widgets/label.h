#pragma once

#include "control.h"

#include <string>

namespace tessary::widgets {

// A caption, sized to its text unless AutoSize is off.
class TLabel : public TControl {
public:
    TLabel(std::string name, NativeWidget parent);
    std::string Caption() const;
    bool SetProperty(const Property& property) override;
    // Sizes the label to its caption when AutoSize is on (the default).
    void Loaded() override;

private:
    bool autoSize_ = true;
};

}  // namespace tessary::widgets
