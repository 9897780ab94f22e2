#pragma once

#include "control.h"

#include <string>

namespace tessary::widgets {

// A push button; a click runs OnClick as an event handler.
class TButton : public TControl {
public:
    TButton(std::string name, NativeWidget parent);
    std::string Caption() const;
    bool SetProperty(const Property& property) override;
    bool SetEvent(const std::string& event, TNotifyEvent handler) override;
    TNotifyEvent OnClick;
};

}  // namespace tessary::widgets
