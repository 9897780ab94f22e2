/*
 * Declares the multi-line text control, which takes its properties from a form description and
 * returns its text line by line.
 */
#pragma once

#include "control.h"

#include <string>
#include <vector>

namespace tessary::widgets {

// Several lines of text.
class TMemo : public TControl {
public:
    TMemo(std::string name, NativeWidget parent);
    std::vector<std::string> Lines() const;
    bool SetProperty(const Property& property) override;
};

}  // namespace tessary::widgets
