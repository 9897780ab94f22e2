// The window that start-up builds from the form description.
#include "ui_test_support.h"

#include <QApplication>
#include <QFontInfo>
#include <QStyle>

using namespace tessary;
using namespace tessary::test;

namespace {
// The separator goes before every line but the first, so an empty first line still shows as a
// leading separator: {"", "a", "b"} joined with '|' gives "|a|b". The memo's expected text in the
// table below starts with '|' for that reason.
std::string Joined(const std::vector<std::string>& lines, char separator) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? std::string(1, separator) : std::string()) + lines[i];
    return joined;
}
}  // namespace

// Every test builds its own TForm1, so a load or focus change in one never reaches the next.
class MainWindowTest : public QObject {
    Q_OBJECT

    // The names of the widgets that Tab visits from the focused one until focus comes back.
    static QStringList TabCycle() {
        QStringList visited;
        // With no focused widget there is nothing to start from, and the empty list then fails the
        // caller's comparison.
        QWidget* first = QApplication::focusWidget();
        if (!first) return visited;
        QWidget* current = first;
        // The body runs before the check, so the starting widget is listed once and ends the walk
        // when focus returns to it. The limit of 20 names stops a walk that never gets back there.
        do {
            visited << current->objectName();
            QTest::keyClick(current, Qt::Key_Tab);
            current = QApplication::focusWidget();
        } while (current && current != first && visited.size() < 20);
        return visited;
    }

private slots:
    // Every control's place, size and text as the layout gives them.
    void descriptionDrivesTheWindow() {
        // Positions are designed for this font; without it the window scales itself.
        TForm1 form;
        QCOMPARE(QFontInfo(form.Widget()->font()).family(), QStringLiteral("MS Sans Serif"));

        struct Row {
            widgets::TControl* control;
            widgets::TRect bounds;
            std::string text;
            const char* expectedText;
        };
        // Bounds are left, top, width and height: Button4 starts at 120 and is 101 wide, so it
        // ends at 221 in a window of 228. Children of a group box count from that box, so Memo1
        // sits at 2, 16. Edit2 counts from the form, since its top of 228 lies beyond the 81
        // pixels of GroupBox1's height.
        const Row rows[] = {
            {form.Label1, {8, 72, 77, 13}, form.Label1->Caption(), "% Of This Layer."},
            {form.Label2, {8, 104, 84, 13}, form.Label2->Caption(), "% Of Total Image."},
            {form.Edit1, {8, 32, 212, 21}, form.Edit1->Text(), "Choose a file."},
            {form.Button3, {8, 8, 105, 17}, form.Button3->Caption(), "Load RLA File."},
            {form.ProgressBar1, {8, 64, 212, 9}, std::to_string(form.ProgressBar1->Position()), "0"},
            {form.GroupBox1, {8, 168, 212, 81}, form.GroupBox1->Caption(), "About Tessary."},
            {form.Memo1, {2, 16, 207, 57}, Joined(form.Memo1->Lines(), '|'),
             "|-------------------------------------------------------------------|"
             "please feel free to visit our site at"},
            {form.ProgressBar2, {8, 96, 212, 9}, std::to_string(form.ProgressBar2->Position()), "0"},
            {form.Button4, {120, 8, 101, 17}, form.Button4->Caption(), "Save PSD File."},
            {form.GroupBox2, {8, 120, 212, 41}, form.GroupBox2->Caption(), "Extra Options."},
            {form.CheckBox1, {8, 16, 200, 17}, form.CheckBox1->Caption(), "Force Background Visability."},
            {form.Edit2, {40, 228, 149, 17}, form.Edit2->Text(), "https://tessary.example.org"},
        };
        for (const Row& row : rows) {
            const std::string& name = row.control->Name();
            QVERIFY2(row.control->BoundsRect() == row.bounds, name.c_str());
            QVERIFY2(row.text == row.expectedText, (name + ": " + row.text).c_str());
        }
        // Bounds are relative to the parent, so the table alone would not notice a control placed
        // in the wrong box.
        QCOMPARE(form.Memo1->Widget()->parentWidget(), form.GroupBox1->Widget());
        QCOMPARE(form.CheckBox1->Widget()->parentWidget(), form.GroupBox2->Widget());
        QVERIFY(form.Edit2->ReadOnly());
        QVERIFY(!form.Memo1->Enabled());
    }

    void windowIsAFixedToolWindowWithItsOwnCaption() {
        TForm1 form;
        QCOMPARE(form.Caption(), std::string("Tessary V1.0 (ALPHA)."));
        QVERIFY(form.Caption() != widgets::Application->Title());
        QCOMPARE(form.Widget()->size(), QSize(228, 250));
        QCOMPARE(form.Widget()->minimumSize(), form.Widget()->maximumSize());
        const Qt::WindowFlags flags = form.Widget()->windowFlags();
        // Qt::Tool shares bits with other window types such as Qt::Dialog, so the type is masked
        // out and compared whole; a plain bit test would accept those too.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void onlyTheLoadButtonShowsItsHint() {
        TForm1 form;
        QCOMPARE(form.Button3->Widget()->toolTip(), QStringLiteral("click to select a file"));
        QCOMPARE(form.Button3->Widget()->toolTipDuration(), 2500);
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
        QVERIFY(form.Button4->Widget()->toolTip().isEmpty());
        QVERIFY(form.CheckBox1->Widget()->toolTip().isEmpty());
    }

    void tabOrder_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("cycle");
        QTest::newRow("initial") << false << QStringList{"Button3", "CheckBox1", "Edit2"};
        // Edit1 and Button4 are disabled until a load succeeds, and Tab skips disabled widgets, so
        // they join the cycle only in this row.
        QTest::newRow("loaded") << true << QStringList{"Button3", "Edit1", "Button4", "CheckBox1", "Edit2"};
    }

    void tabOrder() {
        QFETCH(bool, loaded);
        QFETCH(QStringList, cycle);
        const QString input = QDir::temp().filePath(QStringLiteral("tessary-tab-order.rla"));
        WriteFile(input, SampleRla(4, 4, 1));
        TForm1 form;
        if (loaded) Load(form, input);
        form.Show();
        form.Widget()->activateWindow();
        // QApplication::focusWidget() is null until the window is active, and TabCycle would then
        // return an empty list.
        QVERIFY(QTest::qWaitForWindowActive(form.Widget()));
        QCOMPARE(TabCycle(), cycle);
        QFile::remove(input);
    }
};

TESSARY_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
