#include "form.h"

#include "application.h"
#include "command_worker.h"
#include "component_factory.h"
#include "control.h"

#include <QCloseEvent>
#include <QFile>
#include <QMimeData>

#include <algorithm>

namespace tessary::widgets {

namespace {
// The one local file a drop carries, named as the file layer takes it, or nothing.
std::optional<std::string> DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return std::nullopt;
    return QFile::encodeName(data->urls().front().toLocalFile()).toStdString();
}
}  // namespace

TForm::TForm(std::string className) : className_(std::move(className)) { setAcceptDrops(true); }

TForm::~TForm() = default;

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
    setObjectName(QString::fromStdString(root.Name));
    for (const Property& property : root.Properties)
        if (!SetFormProperty(property))
            throw EFormDescriptionError(property.Line, "a form has no setting " + property.Name);
    ApplyFormFont();

    const std::vector<QWidget*> tabChain = CreateComponents(root, this);
    for (std::size_t i = 1; i < tabChain.size(); ++i) setTabOrder(tabChain[i - 1], tabChain[i]);

    ScaleToTextHeight();
    setFixedSize(clientSize_);
}

bool TForm::SetFormProperty(const Property& property) {
    const std::string& name = property.Name;
    if (name == "Caption") {
        setWindowTitle(QString::fromStdString(property.AsString()));
    } else if (name == "ClientWidth") {
        clientSize_.setWidth(property.AsNumber());
    } else if (name == "ClientHeight") {
        clientSize_.setHeight(property.AsNumber());
    } else if (name == "Left" || name == "Top") {
        property.AsNumber();  // kept in the description only: the window system places the window
    } else if (name == "Position") {
        if (property.AsIdentifier() != "poDefaultPosOnly")
            property.RaiseBadValue("poDefaultPosOnly");
    } else if (name == "BorderStyle") {
        if (property.AsIdentifier() != "bsToolWindow") property.RaiseBadValue("bsToolWindow");
        // A narrow caption with a close box only; the size is fixed once the window is built.
        setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    } else if (name == "Color") {
        colour_ = NamedColour(property);
    } else if (name == "PixelsPerInch") {
        property.AsNumber();  // Qt's own high-density scaling stands in for the density step
    } else if (name == "TextHeight") {
        textHeight_ = property.AsNumber();
    } else {
        return font_.Take(property);
    }
    return true;
}

void TForm::ApplyFormFont() {
    setFont(font_.Apply(font()));
    QPalette colours = palette();
    font_.ApplyColour(colours);
    if (colour_) colours.setColor(QPalette::Window, *colour_);
    setPalette(colours);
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
std::vector<QWidget*> TForm::CreateComponents(const ObjectDescription& object, QWidget* parent) {
    std::vector<std::pair<int, std::vector<QWidget*>>> ordered;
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
        std::vector<QWidget*> chain;
        if (control->TabStop()) chain.push_back(control->Widget());
        const std::vector<QWidget*> inner = CreateComponents(child, control->Widget());
        chain.insert(chain.end(), inner.begin(), inner.end());
        if (control->TabOrder()) ordered.emplace_back(*control->TabOrder(), std::move(chain));
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> widgets;
    for (const auto& entry : ordered) widgets.insert(widgets.end(), entry.second.begin(), entry.second.end());
    return widgets;
}

// The layout was drawn for a font of TextHeight pixels; a font that measures otherwise
// scales every position and size, the client area included, by the same ratio.
void TForm::ScaleToTextHeight() {
    const int measured = fontMetrics().height();
    if (textHeight_ <= 0 || measured == textHeight_) return;
    const auto scale = [&](int value) { return value * measured / textHeight_; };
    for (const auto& component : components_)
        if (auto* control = dynamic_cast<TControl*>(component.get())) {
            const QRect r = control->BoundsRect();
            control->SetBoundsRect(QRect(scale(r.x()), scale(r.y()), scale(r.width()), scale(r.height())));
        }
    clientSize_ = QSize(scale(clientSize_.width()), scale(clientSize_.height()));
}

void TForm::closeEvent(QCloseEvent* event) {
    if (CommandWorkRunning()) {
        event->ignore();
        if (Application) Application->DeferClose();
        return;
    }
    event->accept();
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::dragEnterEvent(QDragEnterEvent* event) {
    if (OnDropFile && DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm::dropEvent(QDropEvent* event) {
    const std::optional<std::string> file = DroppedFile(event->mimeData());
    if (!OnDropFile || !file) return;
    event->acceptProposedAction();
    // After the drop has been answered, so the program the file came from is not kept waiting.
    Application->Queue([this, fileName = *file] { OnDropFile(fileName); });
}

}  // namespace tessary::widgets
