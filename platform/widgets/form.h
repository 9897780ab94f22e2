#pragma once

#include "component.h"
#include "font_spec.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary::widgets {

// A window built from a form description: its own settings, then its components in the
// order given (later ones on top), event handlers bound by the names the form publishes.
class TForm : public QWidget {
public:
    // `className` is the class the description's outermost object must name.
    explicit TForm(std::string className);
    ~TForm() override;

    std::string Caption() const { return windowTitle().toStdString(); }
    TComponent* FindComponent(const std::string& name) const;
    // Closes the window; closing the main form ends the application. A close asked for while a
    // command's work runs waits for the command to end.
    void Close() { close(); }

    // Called with the file when exactly one local file is dropped on the window; other drops
    // are refused. Runs as an event handler.
    std::function<void(const std::string& fileName)> OnDropFile;

protected:
    // Makes a method available to the description's event settings (OnClick = Button3Click).
    void Publish(const std::string& method, TNotifyEvent handler);
    // Builds the window from the text of its description, which the build embeds.
    void LoadDescription(const std::string& description);

    // The component of that name, which must be of class T.
    template <class T>
    T* Field(const std::string& name) const {
        if (auto* component = dynamic_cast<T*>(FindComponent(name))) return component;
        throw EFormDescriptionError(0, "the form needs a component " + name + " of another class");
    }

    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool SetFormProperty(const Property& property);
    void ApplyFormFont();
    void ApplySettings(TComponent& component, const ObjectDescription& object);
    std::vector<QWidget*> CreateComponents(const ObjectDescription& object, QWidget* parent);
    void ScaleToTextHeight();

    std::string className_;
    std::map<std::string, TNotifyEvent> methods_;
    std::vector<std::unique_ptr<TComponent>> components_;
    FontSpec font_;
    std::optional<QColor> colour_;
    QSize clientSize_;
    int textHeight_ = 0;
};

}  // namespace tessary::widgets
