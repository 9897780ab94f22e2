#include "controls.h"

#include "application.h"
#include "window_thread.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace tessary::widgets {

namespace {
bool Is(const Property& property, const char* name) { return property.Name == QLatin1String(name); }
}  // namespace

Qt::Alignment TextAlignment(const Property& property) {
    const QString value = property.AsIdentifier();
    if (value == QLatin1String("taLeftJustify")) return Qt::AlignLeft;
    if (value == QLatin1String("taCenter")) return Qt::AlignHCenter;
    if (value == QLatin1String("taRightJustify")) return Qt::AlignRight;
    property.RaiseBadValue(QStringLiteral("taLeftJustify, taCenter or taRightJustify"));
}

TButton::TButton(QString name, QWidget* parent) : TControl(std::move(name), new QPushButton(parent)) {
    button_ = static_cast<QPushButton*>(Widget());
    button_->setAutoDefault(false);
    QObject::connect(button_, &QPushButton::clicked, button_, [this] {
        if (OnClick) Application->Dispatch([this] { OnClick(this); });
    });
}

QString TButton::Caption() const { return button_->text(); }

bool TButton::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    button_->setText(property.AsString());
    return true;
}

bool TButton::SetEvent(const QString& event, TNotifyEvent handler) {
    if (event != QLatin1String("OnClick")) return false;
    OnClick = std::move(handler);
    return true;
}

TEdit::TEdit(QString name, QWidget* parent) : TControl(std::move(name), new QLineEdit(parent)) {
    edit_ = static_cast<QLineEdit*>(Widget());
    // A file dropped on the window is for the window, not text for the edit.
    edit_->setAcceptDrops(false);
}

QString TEdit::Text() const { return edit_->text(); }

void TEdit::SetText(const QString& text) {
    RunOnThreadOf(edit_, [&] { edit_->setText(text); });
}

bool TEdit::ReadOnly() const { return edit_->isReadOnly(); }

bool TEdit::SetProperty(const Property& property) {
    if (Is(property, "Text")) {
        edit_->setText(property.AsString());
    } else if (Is(property, "ReadOnly")) {
        edit_->setReadOnly(property.AsBoolean());
    } else if (Is(property, "BorderStyle")) {
        edit_->setFrame(property.AsIdentifier() != QLatin1String("bsNone"));
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TLabel::TLabel(QString name, QWidget* parent) : TControl(std::move(name), new QLabel(parent)) {
    label_ = static_cast<QLabel*>(Widget());
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString TLabel::Caption() const { return label_->text(); }

bool TLabel::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        label_->setText(property.AsString());
    } else if (Is(property, "Alignment")) {
        label_->setAlignment(TextAlignment(property) | Qt::AlignTop);
    } else if (Is(property, "AutoSize")) {
        autoSize_ = property.AsBoolean();
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

void TLabel::Loaded() {
    TControl::Loaded();
    if (!autoSize_) return;
    const QFontMetrics metrics(label_->font());
    label_->resize(metrics.horizontalAdvance(label_->text()), metrics.height());
}

TProgressBar::TProgressBar(QString name, QWidget* parent) : TControl(std::move(name), new QProgressBar(parent)) {
    bar_ = static_cast<QProgressBar*>(Widget());
    // A bar a few pixels high would show a clipped percentage.
    bar_->setTextVisible(false);
}

int TProgressBar::Position() const { return bar_->value(); }

void TProgressBar::SetPosition(int position) {
    if (requested_.exchange(position) == position) return;
    PostToThreadOf(bar_, [bar = bar_, position] { bar->setValue(position); });
}

bool TProgressBar::SetProperty(const Property& property) {
    if (Is(property, "Min")) {
        bar_->setMinimum(property.AsNumber());
    } else if (Is(property, "Max")) {
        bar_->setMaximum(property.AsNumber());
    } else if (Is(property, "Position")) {
        requested_ = property.AsNumber();
        bar_->setValue(requested_);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TGroupBox::TGroupBox(QString name, QWidget* parent) : TControl(std::move(name), new QGroupBox(parent)) {
    box_ = static_cast<QGroupBox*>(Widget());
}

QString TGroupBox::Caption() const { return box_->title(); }

bool TGroupBox::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    box_->setTitle(property.AsString());
    return true;
}

TMemo::TMemo(QString name, QWidget* parent) : TControl(std::move(name), new QTextEdit(parent)) {
    memo_ = static_cast<QTextEdit*>(Widget());
    memo_->setAcceptRichText(false);
    // Text starts at the memo's edge, as in a borderless edit control.
    memo_->document()->setDocumentMargin(0);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines longer than the memo wrap, even where they have no space to break at.
    memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QStringList TMemo::Lines() const { return memo_->toPlainText().split(QLatin1Char('\n')); }

bool TMemo::SetProperty(const Property& property) {
    if (Is(property, "Lines")) {
        memo_->setPlainText(property.AsStrings().join(QLatin1Char('\n')));
    } else if (Is(property, "Alignment")) {
        QTextOption option = memo_->document()->defaultTextOption();
        option.setAlignment(TextAlignment(property));
        memo_->document()->setDefaultTextOption(option);
    } else if (Is(property, "ReadOnly")) {
        memo_->setReadOnly(property.AsBoolean());
    } else if (Is(property, "BorderStyle")) {
        memo_->setFrameShape(property.AsIdentifier() == QLatin1String("bsNone") ? QFrame::NoFrame : QFrame::StyledPanel);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TCheckBox::TCheckBox(QString name, QWidget* parent) : TControl(std::move(name), new QCheckBox(parent)) {
    box_ = static_cast<QCheckBox*>(Widget());
}

QString TCheckBox::Caption() const { return box_->text(); }

bool TCheckBox::Checked() const {
    bool checked = false;
    RunOnThreadOf(box_, [&] { checked = box_->isChecked(); });
    return checked;
}

void TCheckBox::SetChecked(bool checked) { box_->setChecked(checked); }

bool TCheckBox::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        box_->setText(property.AsString());
    } else if (Is(property, "Checked")) {
        box_->setChecked(property.AsBoolean());
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

}  // namespace tessary::widgets
