#pragma once

#include "component.h"
#include "font_settings.h"
#include "native_widget.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary::widgets {

// The window system's side of a form, which each platform defines: it reports closing and
// dropped files back to the form.
class FormWindow;
class TControl;

// A window built from a form description: its own settings, then its components in the
// order given (later ones on top), event handlers bound by the names the form publishes.
class TForm {
public:
    // `className` is the class the description's outermost object must name.
    explicit TForm(std::string className);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // The form's own window.
    NativeWidget Widget() const;
    std::string Caption() const;
    TComponent* FindComponent(const std::string& name) const;
    void Show();
    // Closes the window; closing the main form ends the application. A close asked for while a
    // command's work runs waits for the command to end.
    void Close();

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

private:
    friend class FormWindow;
    // The window system asks to close the window: true when it may close now.
    bool CloseQuery();
    bool SetFormProperty(const Property& property);
    // The window system's part of building the form.
    void SetWindowCaption(const std::string& caption);
    void MakeToolWindow();
    void ApplyFormLook();
    void SetTabChain(const std::vector<NativeWidget>& chain);
    int MeasuredTextHeight() const;
    // The dots per inch of the display the window is on, as the layout counts them: 96 where the
    // window system scales the layout's pixels itself.
    int DisplayDpi() const;
    void FixClientSize(int width, int height);
    void ApplySettings(TComponent& component, const ObjectDescription& object);
    std::vector<NativeWidget> CreateComponents(const ObjectDescription& object, NativeWidget parent);
    void LayOut(int dpi);
    // Fonts and layout at a display's density: the display the window is on once it is built,
    // and the one it moves to.
    void FitToDisplay(int dpi);

    std::string className_;
    std::unique_ptr<FormWindow> window_;
    std::map<std::string, TNotifyEvent> methods_;
    std::vector<std::unique_ptr<TComponent>> components_;
    FontSettings font_;
    std::optional<TColor> colour_;
    // The layout as the description draws it, which LayOut scales.
    std::vector<std::pair<TControl*, TRect>> drawn_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int textHeight_ = 0;
};

}  // namespace tessary::widgets
