/*
 * Turns the class name in a form description into a new component by exact, case-sensitive
 * comparison. The caller owns the result, which has been given its name but none of the
 * description's settings or events; those go in through SetProperty and SetEvent, and Loaded
 * follows the settings.
 */
#include "component_factory.h"

#include "button.h"
#include "check_box.h"
#include "edit.h"
#include "group_box.h"
#include "label.h"
#include "memo.h"
#include "open_dialog.h"
#include "progress_bar.h"
#include "save_dialog.h"

namespace tessary::widgets {

std::unique_ptr<TComponent> CreateComponent(const ObjectDescription& object, NativeWidget parent) {
    const std::string& type = object.ClassName;
    if (type == "TButton") return std::make_unique<TButton>(object.Name, parent);
    if (type == "TEdit") return std::make_unique<TEdit>(object.Name, parent);
    if (type == "TLabel") return std::make_unique<TLabel>(object.Name, parent);
    if (type == "TProgressBar") return std::make_unique<TProgressBar>(object.Name, parent);
    if (type == "TGroupBox") return std::make_unique<TGroupBox>(object.Name, parent);
    if (type == "TMemo") return std::make_unique<TMemo>(object.Name, parent);
    if (type == "TCheckBox") return std::make_unique<TCheckBox>(object.Name, parent);
    // The dialogs are built without `parent`, unlike the controls above.
    if (type == "TOpenDialog") return std::make_unique<TOpenDialog>(object.Name);
    if (type == "TSaveDialog") return std::make_unique<TSaveDialog>(object.Name);
    // The error carries the object's line in the description, so the faulty entry can be found.
    throw EFormDescriptionError(object.Line, "unknown class " + type);
}

}  // namespace tessary::widgets
