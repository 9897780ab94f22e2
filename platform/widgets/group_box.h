#pragma once

#include "control.h"

#include <string>

namespace tessary::widgets {

// A framed, captioned box that holds other controls.
class TGroupBox : public TControl {
public:
    TGroupBox(std::string name, NativeWidget parent);
    std::string Caption() const;
    bool SetProperty(const Property& property) override;
};

}  // namespace tessary::widgets
