/*
 * Refuses every setting and event by default, leaving derived classes to accept theirs.
 */
#include "component.h"

namespace tessary::widgets {

bool TComponent::SetProperty(const Property&) { return false; }

bool TComponent::SetEvent(const std::string&, TNotifyEvent) { return false; }

}  // namespace tessary::widgets
