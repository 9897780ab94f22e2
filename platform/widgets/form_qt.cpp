#include "form.h"

#include "application.h"
#include "command_worker.h"
#include "component_factory.h"
#include "control.h"

#include "qt_fonts.h"

#include <QCloseEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

namespace tessary::widgets {

namespace {
// The one local file a drop carries, named as the file layer takes it, or nothing.
std::optional<std::string> DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return std::nullopt;
    return QFile::encodeName(data->urls().front().toLocalFile()).toStdString();
}
}  // namespace

// The form's Qt window: closing and drops go to the form.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) { setAcceptDrops(true); }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (form_.CloseQuery())
            event->accept();
        else
            event->ignore();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (form_.OnDropFile && DroppedFile(event->mimeData())) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const std::optional<std::string> file = DroppedFile(event->mimeData());
        if (!form_.OnDropFile || !file) return;
        event->acceptProposedAction();
        // After the drop has been answered, so the program the file came from is not kept waiting.
        Application->Queue([&form = form_, fileName = *file] { form.OnDropFile(fileName); });
    }

private:
    TForm& form_;
};

TForm::TForm(std::string className) : className_(std::move(className)), window_(std::make_unique<FormWindow>(*this)) {}

TForm::~TForm() = default;

NativeWidget TForm::Widget() const { return window_.get(); }

std::string TForm::Caption() const { return window_->windowTitle().toStdString(); }

void TForm::Show() { window_->show(); }

void TForm::Close() { window_->close(); }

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
    window_->setObjectName(QString::fromStdString(root.Name));
    for (const Property& property : root.Properties)
        if (!SetFormProperty(property))
            throw EFormDescriptionError(property.Line, "a form has no setting " + property.Name);
    ApplyFormLook();

    const std::vector<QWidget*> tabChain = CreateComponents(root, window_.get());
    for (std::size_t i = 1; i < tabChain.size(); ++i) QWidget::setTabOrder(tabChain[i - 1], tabChain[i]);

    ScaleToTextHeight();
    window_->setFixedSize(clientWidth_, clientHeight_);
}

bool TForm::SetFormProperty(const Property& property) {
    const std::string& name = property.Name;
    if (name == "Caption") {
        window_->setWindowTitle(QString::fromStdString(property.AsString()));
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
        // A narrow caption with a close box only; the size is fixed once the window is built.
        window_->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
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

void TForm::ApplyFormLook() {
    window_->setFont(QtFont(font_, window_->font()));
    QPalette colours = window_->palette();
    ApplyTextColour(font_, colours);
    if (colour_) colours.setColor(QPalette::Window, QtColour(*colour_));
    window_->setPalette(colours);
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

// The layout was drawn for a font of TextHeight pixels; a font that measures otherwise
// scales every position and size, the client area included, by the same ratio.
void TForm::ScaleToTextHeight() {
    const int measured = window_->fontMetrics().height();
    if (textHeight_ <= 0 || measured == textHeight_) return;
    const auto scale = [&](int value) { return value * measured / textHeight_; };
    for (const auto& component : components_)
        if (auto* control = dynamic_cast<TControl*>(component.get())) {
            const TRect r = control->BoundsRect();
            control->SetBoundsRect({scale(r.Left), scale(r.Top), scale(r.Width), scale(r.Height)});
        }
    clientWidth_ = scale(clientWidth_);
    clientHeight_ = scale(clientHeight_);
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
