#include "form.h"

#include "application.h"
#include "command_worker.h"
#include "component_factory.h"
#include "control.h"

#include <algorithm>

namespace tessary::widgets {

TComponent* TForm::FindComponent(const std::string& name) const {
    for (const auto& component : components_)
        if (component->Name() == name) return component.get();
    return nullptr;
}

void TForm::Publish(const std::string& method, TNotifyEvent handler) { methods_[method] = std::move(handler); }

void TForm::LoadDescription(const std::string& description) {
    const ObjectDescription root = ParseFormDescription(description);
    if (root.ClassName != className_)
        throw EFormDescriptionError(root.Line, "describes " + root.ClassName + ", not " + className_);
    for (const Property& property : root.Properties)
        if (!SetFormProperty(property))
            throw EFormDescriptionError(property.Line, "a form has no setting " + property.Name);
    ApplyFormLook();
    SetTabChain(CreateComponents(root, Widget()));
    for (const auto& component : components_)
        if (auto* control = dynamic_cast<TControl*>(component.get())) drawn_.emplace_back(control, control->BoundsRect());
    FitToDisplay(DisplayDpi());
}

bool TForm::SetFormProperty(const Property& property) {
    const std::string& name = property.Name;
    if (name == "Caption") {
        SetWindowCaption(property.AsString());
    } else if (name == "ClientWidth") {
        clientWidth_ = property.AsNumber();
    } else if (name == "ClientHeight") {
        clientHeight_ = property.AsNumber();
    } else if (name == "Left" || name == "Top") {
        property.AsNumber();  // kept in the description only: the window system places the window
    } else if (name == "Position") {
        if (property.AsIdentifier() != "poDefaultPosOnly")
            property.RaiseBadValue("poDefaultPosOnly");
    } else if (name == "BorderStyle") {
        if (property.AsIdentifier() != "bsToolWindow") property.RaiseBadValue("bsToolWindow");
        MakeToolWindow();
    } else if (name == "Color") {
        colour_ = NamedColour(property);
    } else if (name == "PixelsPerInch") {
        property.AsNumber();  // the window system's own density scaling stands in for it
    } else if (name == "TextHeight") {
        textHeight_ = property.AsNumber();
    } else {
        return font_.Take(property);
    }
    return true;
}

void TForm::ApplySettings(TComponent& component, const ObjectDescription& object) {
    for (const Property& property : object.Properties) {
        bool taken;
        if (property.Name.starts_with("On")) {
            const auto method = methods_.find(property.AsIdentifier());
            if (method == methods_.end())
                throw EFormDescriptionError(property.Line, className_ + " publishes no method " + property.Text);
            taken = component.SetEvent(property.Name, method->second);
        } else {
            taken = component.SetProperty(property);
        }
        if (!taken)
            throw EFormDescriptionError(property.Line,
                                        object.ClassName + " has no setting " + property.Name);
    }
    component.Loaded();
}

// Creates the components inside `object` and gives their widgets in Tab order: siblings by
// their TabOrder, each followed by the controls it contains.
std::vector<NativeWidget> TForm::CreateComponents(const ObjectDescription& object, NativeWidget parent) {
    std::vector<std::pair<int, std::vector<NativeWidget>>> ordered;
    for (const ObjectDescription& child : object.Children) {
        components_.push_back(CreateComponent(child, parent));
        TComponent& component = *components_.back();
        ApplySettings(component, child);
        auto* control = dynamic_cast<TControl*>(&component);
        if (!control) {
            if (!child.Children.empty())
                throw EFormDescriptionError(child.Line, child.ClassName + " cannot contain components");
            continue;
        }
        std::vector<NativeWidget> chain;
        if (control->TabStop()) chain.push_back(control->Widget());
        const std::vector<NativeWidget> inner = CreateComponents(child, control->Widget());
        chain.insert(chain.end(), inner.begin(), inner.end());
        if (control->TabOrder()) ordered.emplace_back(*control->TabOrder(), std::move(chain));
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NativeWidget> widgets;
    for (const auto& entry : ordered) widgets.insert(widgets.end(), entry.second.begin(), entry.second.end());
    return widgets;
}

// The layout was drawn at 96 dots per inch for a font of TextHeight pixels. A font that
// measures otherwise scales every position and size, the client area included, by the same
// ratio; on a denser display by no less than the display's, since fonts do not grow in
// proportion at every size and a caption would run into its frame.
void TForm::LayOut(int dpi) {
    int numerator = 1, denominator = 1;
    if (textHeight_ > 0) {
        numerator = MeasuredTextHeight();
        denominator = textHeight_;
    }
    if (dpi > 96 && numerator * 96 < denominator * dpi) {
        numerator = dpi;
        denominator = 96;
    }
    const auto scale = [&](int value) { return value * numerator / denominator; };
    for (const auto& [control, r] : drawn_)
        control->SetBoundsRect({scale(r.Left), scale(r.Top), scale(r.Width), scale(r.Height)});
    FixClientSize(scale(clientWidth_), scale(clientHeight_));
}

bool TForm::CloseQuery() {
    if (CommandWorkRunning()) {
        if (Application) Application->DeferClose();
        return false;
    }
    if (Application && Application->MainForm() == this) Application->Terminate();
    return true;
}

}  // namespace tessary::widgets
