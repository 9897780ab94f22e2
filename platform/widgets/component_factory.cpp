#include "component_factory.h"

#include "controls.h"
#include "dialogs.h"

namespace tessary::widgets {

std::unique_ptr<TComponent> CreateComponent(const ObjectDescription& object, QWidget* parent) {
    const QString& type = object.ClassName;
    if (type == QLatin1String("TButton")) return std::make_unique<TButton>(object.Name, parent);
    if (type == QLatin1String("TEdit")) return std::make_unique<TEdit>(object.Name, parent);
    if (type == QLatin1String("TLabel")) return std::make_unique<TLabel>(object.Name, parent);
    if (type == QLatin1String("TProgressBar")) return std::make_unique<TProgressBar>(object.Name, parent);
    if (type == QLatin1String("TGroupBox")) return std::make_unique<TGroupBox>(object.Name, parent);
    if (type == QLatin1String("TMemo")) return std::make_unique<TMemo>(object.Name, parent);
    if (type == QLatin1String("TCheckBox")) return std::make_unique<TCheckBox>(object.Name, parent);
    if (type == QLatin1String("TOpenDialog")) return std::make_unique<TOpenDialog>(object.Name);
    if (type == QLatin1String("TSaveDialog")) return std::make_unique<TSaveDialog>(object.Name);
    throw EFormDescriptionError(object.Line, QStringLiteral("unknown class %1").arg(type));
}

}  // namespace tessary::widgets
