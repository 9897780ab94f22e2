#pragma once

#include "form_description.h"

#include <functional>
#include <string>

namespace tessary::widgets {

class TComponent;
using TNotifyEvent = std::function<void(TComponent* sender)>;

// Anything a form description can create: it has a name and takes its settings one by one.
class TComponent {
public:
    explicit TComponent(std::string name) : name_(std::move(name)) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }

    // Takes one setting of the description; false when the class has no such setting.
    virtual bool SetProperty(const Property& property);
    // Binds an event such as OnClick; false when the class has no such event.
    virtual bool SetEvent(const std::string& event, TNotifyEvent handler);
    // Called once all settings are taken, before any contained component is created.
    virtual void Loaded() {}

private:
    std::string name_;
};

}  // namespace tessary::widgets
