#pragma once

#include "component.h"
#include "native_widget.h"

#include <memory>

namespace tessary::widgets {

// A new component of the class a form description names; controls are placed in `parent`.
// Raises EFormDescriptionError for a class the layer does not have.
std::unique_ptr<TComponent> CreateComponent(const ObjectDescription& object, NativeWidget parent);

}  // namespace tessary::widgets
