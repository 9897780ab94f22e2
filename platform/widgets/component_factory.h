#pragma once

#include "component.h"

#include <memory>

class QWidget;

namespace tessary::widgets {

// A new component of the class a form description names; controls are placed in `parent`.
// Raises EFormDescriptionError for a class the layer does not have.
std::unique_ptr<TComponent> CreateComponent(const ObjectDescription& object, QWidget* parent);

}  // namespace tessary::widgets
