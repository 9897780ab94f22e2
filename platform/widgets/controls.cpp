/*
 * Builds a form's controls on Qt widgets: each constructor makes the Qt widget, hands it to
 * TControl and keeps a typed pointer to it. SetProperty turns a named property into calls on that
 * widget and passes names it does not know to TControl. Loaded has to follow the properties, since
 * it sizes a label from its caption and font. The widget holds the shown state and the getters
 * read it back. Where a command's work may call in, the access goes through RunOnThreadOf, which
 * waits, or PostToThreadOf, which does not.
 */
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
bool Is(const Property& property, const char* name) { return property.Name == name; }
}  // namespace

// Gives only the horizontal half of an alignment; a caller that also needs a vertical one adds it,
// as TLabel does with AlignTop. Nothing is returned after RaiseBadValue, so this relies on that
// call not coming back.
Qt::Alignment TextAlignment(const Property& property) {
    const std::string& value = property.AsIdentifier();
    if (value == "taLeftJustify") return Qt::AlignLeft;
    if (value == "taCenter") return Qt::AlignHCenter;
    if (value == "taRightJustify") return Qt::AlignRight;
    property.RaiseBadValue("taLeftJustify, taCenter or taRightJustify");
}

TButton::TButton(std::string name, QWidget* parent) : TControl(std::move(name), new QPushButton(parent)) {
    button_ = static_cast<QPushButton*>(Widget());
    // In a QDialog a push button is auto-default unless told otherwise, and Enter could then click
    // it.
    button_->setAutoDefault(false);
    // The button is also the connection's context, so the connection ends with the widget. OnClick
    // is looked up at each click, which lets SetEvent install the handler after construction; with
    // none set, nothing is dispatched.
    QObject::connect(button_, &QPushButton::clicked, button_, [this] {
        if (OnClick) Application->Dispatch([this] { OnClick(this); });
    });
}

std::string TButton::Caption() const { return button_->text().toStdString(); }

bool TButton::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    button_->setText(QString::fromStdString(property.AsString()));
    return true;
}

bool TButton::SetEvent(const std::string& event, TNotifyEvent handler) {
    // For another event name the handler is dropped and false tells the caller it was not taken.
    if (event != "OnClick") return false;
    OnClick = std::move(handler);
    return true;
}

TEdit::TEdit(std::string name, QWidget* parent) : TControl(std::move(name), new QLineEdit(parent)) {
    edit_ = static_cast<QLineEdit*>(Widget());
    // A file dropped on the window is for the window, not text for the edit.
    edit_->setAcceptDrops(false);
}

std::string TEdit::Text() const { return edit_->text().toStdString(); }

void TEdit::SetText(const std::string& text) {
    // The lambda may capture by reference because RunOnThreadOf returns only once it has run, so
    // text is still alive.
    RunOnThreadOf(edit_, [&] { edit_->setText(QString::fromStdString(text)); });
}

bool TEdit::ReadOnly() const { return edit_->isReadOnly(); }

bool TEdit::SetProperty(const Property& property) {
    if (Is(property, "Text")) {
        edit_->setText(QString::fromStdString(property.AsString()));
    } else if (Is(property, "ReadOnly")) {
        edit_->setReadOnly(property.AsBoolean());
    } else if (Is(property, "BorderStyle")) {
        // Only bsNone removes the frame; every other identifier gives the edit one.
        edit_->setFrame(property.AsIdentifier() != "bsNone");
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TLabel::TLabel(std::string name, QWidget* parent) : TControl(std::move(name), new QLabel(parent)) {
    label_ = static_cast<QLabel*>(Widget());
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

std::string TLabel::Caption() const { return label_->text().toStdString(); }

bool TLabel::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        label_->setText(QString::fromStdString(property.AsString()));
    } else if (Is(property, "Alignment")) {
        // setAlignment replaces both axes, so the top alignment set in the constructor has to be
        // given again here.
        label_->setAlignment(TextAlignment(property) | Qt::AlignTop);
    } else if (Is(property, "AutoSize")) {
        autoSize_ = property.AsBoolean();
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

void TLabel::Loaded() {
    // The base applies the control's font, so it runs first: measured before it, the caption would
    // get the size of the old font.
    TControl::Loaded();
    if (!autoSize_) return;
    const QFontMetrics metrics(label_->font());
    // The width is that of the whole caption and the height that of one line in the label's font.
    // Only the size changes; the label's top left corner stays where it was.
    label_->resize(metrics.horizontalAdvance(label_->text()), metrics.height());
}

TProgressBar::TProgressBar(std::string name, QWidget* parent) : TControl(std::move(name), new QProgressBar(parent)) {
    bar_ = static_cast<QProgressBar*>(Widget());
    // A bar a few pixels high would show a clipped percentage.
    bar_->setTextVisible(false);
}

int TProgressBar::Position() const { return bar_->value(); }

void TProgressBar::SetPosition(int position) {
    // The exchange stores the new position and yields the last one asked for in a single atomic
    // step. A loop that reports 41, 41, 42 therefore posts twice, not three times.
    if (requested_.exchange(position) == position) return;
    // The call returns before the lambda runs, so the bar's pointer and the position are captured
    // by value; a reference to position would dangle.
    PostToThreadOf(bar_, [bar = bar_, position] { bar->setValue(position); });
}

bool TProgressBar::SetProperty(const Property& property) {
    if (Is(property, "Min")) {
        bar_->setMinimum(property.AsNumber());
    } else if (Is(property, "Max")) {
        bar_->setMaximum(property.AsNumber());
    } else if (Is(property, "Position")) {
        // Recorded as well as shown, so that a later SetPosition compares with the loaded
        // position. Qt ignores a value outside the bar's range, so Min and Max must come first:
        // with the default range of 0 to 100, a Position of 150 read before a Max of 200 is not
        // shown.
        requested_ = property.AsNumber();
        bar_->setValue(requested_);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TGroupBox::TGroupBox(std::string name, QWidget* parent) : TControl(std::move(name), new QGroupBox(parent)) {
    box_ = static_cast<QGroupBox*>(Widget());
}

std::string TGroupBox::Caption() const { return box_->title().toStdString(); }

bool TGroupBox::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    box_->setTitle(QString::fromStdString(property.AsString()));
    return true;
}

TMemo::TMemo(std::string name, QWidget* parent) : TControl(std::move(name), new QTextEdit(parent)) {
    memo_ = static_cast<QTextEdit*>(Widget());
    // Pasted text loses its formatting, in keeping with Lines, which knows plain text only.
    memo_->setAcceptRichText(false);
    // Text starts at the memo's edge, as in a borderless edit control.
    memo_->document()->setDocumentMargin(0);
    // By default the bars appear when the text overflows, and the vertical one would then take
    // width from the wrapped lines.
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines longer than the memo wrap, even where they have no space to break at.
    memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    // Empty parts are kept: "a\n\nb" gives three lines, and an empty memo gives one empty line
    // rather than none.
    for (const QString& line : memo_->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

bool TMemo::SetProperty(const Property& property) {
    if (Is(property, "Lines")) {
        QStringList lines;
        for (const std::string& line : property.AsStrings()) lines << QString::fromStdString(line);
        // Set as plain text, so a line that looks like markup is shown as written.
        memo_->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (Is(property, "Alignment")) {
        // The document's option is copied, changed and put back, so that its other settings, such
        // as the wrap mode, survive a change of alignment.
        QTextOption option = memo_->document()->defaultTextOption();
        option.setAlignment(TextAlignment(property));
        memo_->document()->setDefaultTextOption(option);
    } else if (Is(property, "ReadOnly")) {
        memo_->setReadOnly(property.AsBoolean());
    } else if (Is(property, "BorderStyle")) {
        memo_->setFrameShape(property.AsIdentifier() == "bsNone" ? QFrame::NoFrame : QFrame::StyledPanel);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TCheckBox::TCheckBox(std::string name, QWidget* parent) : TControl(std::move(name), new QCheckBox(parent)) {
    box_ = static_cast<QCheckBox*>(Widget());
}

std::string TCheckBox::Caption() const { return box_->text().toStdString(); }

bool TCheckBox::Checked() const {
    bool checked = false;
    // RunOnThreadOf waits for the lambda, so checked has been filled in by the time it is
    // returned.
    RunOnThreadOf(box_, [&] { checked = box_->isChecked(); });
    return checked;
}

// Goes straight to the widget, unlike Checked, so it must be called on the window's thread.
void TCheckBox::SetChecked(bool checked) { box_->setChecked(checked); }

bool TCheckBox::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        box_->setText(QString::fromStdString(property.AsString()));
    } else if (Is(property, "Checked")) {
        box_->setChecked(property.AsBoolean());
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

}  // namespace tessary::widgets
