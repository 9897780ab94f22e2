// Every caption of the window fits where it is drawn, at the display scale the test runs at
// (QT_SCALE_FACTOR): its text inside the control's text area, and that area inside what the
// parent shows of its contents.
#include "ui_test_support.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

using namespace tessary;
using namespace tessary::test;

namespace {

// The text area of a captioned control in its own coordinates, and the text it must hold.
struct Caption {
    QRect Area;
    QString Text;
};

std::optional<Caption> CaptionOf(QWidget* widget) {
    QStyle* style = widget->style();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        return Caption{style->subElementRect(QStyle::SE_PushButtonContents, &option, button), button->text()};
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return Caption{style->subElementRect(QStyle::SE_CheckBoxContents, &option, box), box->text()};
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        return Caption{style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group), group->title()};
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) return Caption{label->contentsRect(), label->text()};
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        return Caption{style->subElementRect(QStyle::SE_LineEditContents, &option, edit), edit->text()};
    }
    return std::nullopt;
}

// What a parent shows of its children: a group box's contents below its caption, the form's
// client area.
QRect ContentsOf(QWidget* parent) {
    if (auto* group = qobject_cast<QGroupBox*>(parent)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
    }
    return parent->contentsRect();
}

}  // namespace

class FormGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void everyCaptionFitsInsideItsParent() {
        TForm1 form;
        form.Show();
        int captions = 0;
        for (QWidget* widget : form.Widget()->findChildren<QWidget*>()) {
            const std::optional<Caption> caption = CaptionOf(widget);
            if (!caption || caption->Text.isEmpty() || !widget->isVisibleTo(form.Widget())) continue;
            ++captions;
            const QString name = widget->objectName() + " (" + caption->Text + ")";
            const QSize text = widget->fontMetrics().size(Qt::TextSingleLine, caption->Text);
            QVERIFY2(text.width() <= caption->Area.width() && text.height() <= caption->Area.height() + 1,
                     qPrintable(name + ": the text is larger than its area"));
            const QRect inParent(widget->mapToParent(caption->Area.topLeft()), caption->Area.size());
            QVERIFY2(ContentsOf(widget->parentWidget()).contains(inParent),
                     qPrintable(name + ": the text area runs out of its parent's contents"));
        }
        QVERIFY2(captions >= 8, "the form's captions were not found");
    }
};

TESSARY_UI_TEST_MAIN(FormGeometryTest)
#include "form_geometry_test.moc"
