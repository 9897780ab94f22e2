/*
 * Implements the controls on Qt widgets without storing typed pointers: a constructor gives its
 * new Qt widget to TControl, and As recovers the widget's class at each use. Named properties
 * arrive through SetProperty, which acts on the widget or leaves the name to TControl; Loaded
 * comes after them and fits a label to its caption. Captions, text and check marks live in the
 * widgets alone, while the click handler, autoSize_ and requested_ are kept in the controls.
 * SetText and Checked wait for the window's thread, and SetPosition only posts to it.
 */
#include "button.h"
#include "check_box.h"
#include "edit.h"
#include "group_box.h"
#include "label.h"
#include "memo.h"
#include "progress_bar.h"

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

// The widget behind a control, as the class that made it.
template <class Widget>
Widget* As(const TControl& control) {
    // The cast is unchecked: the class named must be the one the control's constructor created. It
    // can be used in the constructor bodies too, because TControl already holds the widget by
    // then.
    return static_cast<Widget*>(control.Widget());
}

// taLeftJustify, taCenter or taRightJustify as a Qt alignment.
Qt::Alignment TextAlignment(const Property& property) {
    // The result is horizontal only. A wrong identifier ends in RaiseBadValue, which must not
    // return, as no alignment follows it.
    const std::string& value = property.AsIdentifier();
    if (value == "taLeftJustify") return Qt::AlignLeft;
    if (value == "taCenter") return Qt::AlignHCenter;
    if (value == "taRightJustify") return Qt::AlignRight;
    property.RaiseBadValue("taLeftJustify, taCenter or taRightJustify");
}

}  // namespace

TButton::TButton(std::string name, NativeWidget parent) : TControl(std::move(name), new QPushButton(parent)) {
    // Keeps Enter in a dialog from clicking the button merely because it is auto-default.
    As<QPushButton>(*this)->setAutoDefault(false);
    // Passing the button as context ties the connection to the widget's life. The handler is
    // tested when the click comes, not when connecting, so it may be set or replaced later through
    // SetEvent.
    QObject::connect(As<QPushButton>(*this), &QPushButton::clicked, As<QPushButton>(*this), [this] {
        if (OnClick) Application->Dispatch([this] { OnClick(this); });
    });
}

std::string TButton::Caption() const { return As<QPushButton>(*this)->text().toStdString(); }

bool TButton::SetProperty(const Property& property) {
    // Caption is the one property handled here; for the rest the base's answer is passed on.
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    As<QPushButton>(*this)->setText(QString::fromStdString(property.AsString()));
    return true;
}

bool TButton::SetEvent(const std::string& event, TNotifyEvent handler) {
    // Event names are matched exactly, and an unknown one leaves OnClick as it was.
    if (event != "OnClick") return false;
    OnClick = std::move(handler);
    return true;
}

TEdit::TEdit(std::string name, NativeWidget parent) : TControl(std::move(name), new QLineEdit(parent)) {
    // A file dropped on the window is for the window, not text for the edit.
    As<QLineEdit>(*this)->setAcceptDrops(false);
}

std::string TEdit::Text() const { return As<QLineEdit>(*this)->text().toStdString(); }

void TEdit::SetText(const std::string& text) {
    // Blocks until the window's thread has set the text, which is what allows text to be captured
    // by reference.
    RunOnThreadOf(As<QLineEdit>(*this), [&] { As<QLineEdit>(*this)->setText(QString::fromStdString(text)); });
}

bool TEdit::ReadOnly() const { return As<QLineEdit>(*this)->isReadOnly(); }

bool TEdit::SetProperty(const Property& property) {
    if (Is(property, "Text")) {
        As<QLineEdit>(*this)->setText(QString::fromStdString(property.AsString()));
    } else if (Is(property, "ReadOnly")) {
        As<QLineEdit>(*this)->setReadOnly(property.AsBoolean());
    } else if (Is(property, "BorderStyle")) {
        // The frame is either on or off: bsNone turns it off and any other identifier turns it on.
        As<QLineEdit>(*this)->setFrame(property.AsIdentifier() != "bsNone");
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TLabel::TLabel(std::string name, NativeWidget parent) : TControl(std::move(name), new QLabel(parent)) {
    As<QLabel>(*this)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

std::string TLabel::Caption() const { return As<QLabel>(*this)->text().toStdString(); }

bool TLabel::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        As<QLabel>(*this)->setText(QString::fromStdString(property.AsString()));
    } else if (Is(property, "Alignment")) {
        // TextAlignment supplies no vertical part, and setAlignment overwrites the old one, so
        // AlignTop is added each time.
        As<QLabel>(*this)->setAlignment(TextAlignment(property) | Qt::AlignTop);
    } else if (Is(property, "AutoSize")) {
        autoSize_ = property.AsBoolean();
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

void TLabel::Loaded() {
    // Must come before the measuring below, because the font the caption is measured in is applied
    // by the base.
    TControl::Loaded();
    // With AutoSize off the label keeps the bounds it was given.
    if (!autoSize_) return;
    const QFontMetrics metrics(As<QLabel>(*this)->font());
    // One line high and as wide as the caption's advance, with the position left alone.
    As<QLabel>(*this)->resize(metrics.horizontalAdvance(As<QLabel>(*this)->text()), metrics.height());
}

TProgressBar::TProgressBar(std::string name, NativeWidget parent) : TControl(std::move(name), new QProgressBar(parent)) {
    // A bar a few pixels high would show a clipped percentage.
    As<QProgressBar>(*this)->setTextVisible(false);
}

int TProgressBar::Position() const { return As<QProgressBar>(*this)->value(); }

void TProgressBar::SetPosition(int position) {
    // Repeated requests stop here and do not fill the window thread's queue. The comparison is
    // with the last request, not with the shown value, which may still be behind.
    if (requested_.exchange(position) == position) return;
    // Runs after this call has returned, so it holds copies of the widget pointer and the position
    // and no reference to a local.
    PostToThreadOf(As<QProgressBar>(*this), [bar = As<QProgressBar>(*this), position] { bar->setValue(position); });
}

bool TProgressBar::SetProperty(const Property& property) {
    if (Is(property, "Min")) {
        As<QProgressBar>(*this)->setMinimum(property.AsNumber());
    } else if (Is(property, "Max")) {
        As<QProgressBar>(*this)->setMaximum(property.AsNumber());
    } else if (Is(property, "Position")) {
        // Keeps requested_ in step with the loaded value. The range has to be in place already,
        // since Qt leaves the bar unchanged for a value outside it: 150 is ignored while the
        // maximum is still 100.
        requested_ = property.AsNumber();
        As<QProgressBar>(*this)->setValue(requested_);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TGroupBox::TGroupBox(std::string name, NativeWidget parent) : TControl(std::move(name), new QGroupBox(parent)) {
}

std::string TGroupBox::Caption() const { return As<QGroupBox>(*this)->title().toStdString(); }

bool TGroupBox::SetProperty(const Property& property) {
    if (!Is(property, "Caption")) return TControl::SetProperty(property);
    As<QGroupBox>(*this)->setTitle(QString::fromStdString(property.AsString()));
    return true;
}

TMemo::TMemo(std::string name, NativeWidget parent) : TControl(std::move(name), new QTextEdit(parent)) {
    // Text pasted or dropped in is taken without its formatting.
    As<QTextEdit>(*this)->setAcceptRichText(false);
    // Text starts at the memo's edge, as in a borderless edit control.
    As<QTextEdit>(*this)->document()->setDocumentMargin(0);
    // With both bars off the full width stays available for wrapping, however long the text grows.
    As<QTextEdit>(*this)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    As<QTextEdit>(*this)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines longer than the memo wrap, even where they have no space to break at.
    As<QTextEdit>(*this)->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    // The last line has no line feed after it, so "a\n" gives "a" and an empty line, and an empty
    // memo gives a single empty line.
    for (const QString& line : As<QTextEdit>(*this)->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

bool TMemo::SetProperty(const Property& property) {
    if (Is(property, "Lines")) {
        QStringList lines;
        for (const std::string& line : property.AsStrings()) lines << QString::fromStdString(line);
        // Joined with line feeds between the lines, the form in which Lines splits them again.
        As<QTextEdit>(*this)->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (Is(property, "Alignment")) {
        // Works on a copy of the current option so that only the alignment changes; a fresh option
        // would reset the wrap mode set in the constructor.
        QTextOption option = As<QTextEdit>(*this)->document()->defaultTextOption();
        option.setAlignment(TextAlignment(property));
        As<QTextEdit>(*this)->document()->setDefaultTextOption(option);
    } else if (Is(property, "ReadOnly")) {
        As<QTextEdit>(*this)->setReadOnly(property.AsBoolean());
    } else if (Is(property, "BorderStyle")) {
        // Any identifier but bsNone gives the styled frame.
        As<QTextEdit>(*this)->setFrameShape(property.AsIdentifier() == "bsNone" ? QFrame::NoFrame : QFrame::StyledPanel);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

TCheckBox::TCheckBox(std::string name, NativeWidget parent) : TControl(std::move(name), new QCheckBox(parent)) {
}

std::string TCheckBox::Caption() const { return As<QCheckBox>(*this)->text().toStdString(); }

bool TCheckBox::Checked() const {
    bool checked = false;
    // The widget is read on its own thread while this one waits, so the local can be written by
    // reference.
    RunOnThreadOf(As<QCheckBox>(*this), [&] { checked = As<QCheckBox>(*this)->isChecked(); });
    return checked;
}

// Makes no thread switch, so the caller must already be on the window's thread.
void TCheckBox::SetChecked(bool checked) { As<QCheckBox>(*this)->setChecked(checked); }

bool TCheckBox::SetProperty(const Property& property) {
    if (Is(property, "Caption")) {
        As<QCheckBox>(*this)->setText(QString::fromStdString(property.AsString()));
    } else if (Is(property, "Checked")) {
        As<QCheckBox>(*this)->setChecked(property.AsBoolean());
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

}  // namespace tessary::widgets
