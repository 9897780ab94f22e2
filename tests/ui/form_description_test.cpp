// Reading form descriptions, and the dialog settings taken from them.
#include "ui_test_support.h"

#include "file_dialog_settings.h"
#include "form_description.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::widgets;

namespace {
// A form with one published method, built from a description text.
class SmallForm : public TForm {
public:
    explicit SmallForm(const std::string& description) : TForm("TSmallForm") {
        Publish("Clicked", [this](TComponent*) { ++Clicks; });
        LoadDescription(description);
    }
    using TForm::Field;
    int Clicks = 0;
};

const char* const kSmallForm = R"(object Small: TSmallForm
  Caption = 'It''s small'
  ClientWidth = 120
  ClientHeight = 40
  object Go: TButton
    Left = 4
    Top = 6
    Width = 50
    Height = 20
    Caption = 'Go'
    OnClick = Clicked
  end
end
)";
}  // namespace

class FormDescriptionTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

private slots:
    void readsNestedObjectsAndEveryKindOfValue() {
        const ObjectDescription root = ParseFormDescription(
            "# comment\n"
            "object F: TF\n"
            "  N = -11\n  S = 'a ''b'''\n  I = True\n  E = []\n  B = [fsBold, x]\n"
            "  L = (\n    ''\n    'two')\n"
            "  object C: TC\n  end\n"
            "end\n");
        QCOMPARE(root.Name, std::string("F"));
        QCOMPARE(root.Properties.size(), 6u);
        QCOMPARE(root.Properties[0].AsNumber(), -11);
        QCOMPARE(root.Properties[1].AsString(), std::string("a 'b'"));
        QCOMPARE(root.Properties[2].AsBoolean(), true);
        QCOMPARE(root.Properties[3].AsSet(), std::vector<std::string>());
        QCOMPARE(root.Properties[4].AsSet(), (std::vector<std::string>{"fsBold", "x"}));
        QCOMPARE(root.Properties[5].AsStrings(), (std::vector<std::string>{"", "two"}));
        QCOMPARE(root.Children.size(), 1u);
        QCOMPARE(root.Children[0].ClassName, std::string("TC"));
    }

    // A broken description is refused with the line at fault, never half applied.
    void refusesBrokenDescriptions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString form = QStringLiteral("object Small: TSmallForm\n");
        QTest::newRow("no end") << form << "line 1: object without end";
        QTest::newRow("stray text") << form + "  what\nend\n" << "line 2: cannot read \"what\"";
        QTest::newRow("open string") << form + "  Caption = 'x\nend\n" << "line 2: unterminated string";
        QTest::newRow("unknown setting") << form + "  Colour = clRed\nend\n" << "line 2: a form has no setting Colour";
        QTest::newRow("wrong kind") << form + "  ClientWidth = 'wide'\nend\n" << "line 2: ClientWidth takes a number";
        QTest::newRow("unknown class") << form + "  object X: TSlider\n  end\nend\n" << "line 2: unknown class TSlider";
        QTest::newRow("control setting") << form + "  object X: TButton\n    Text = 'a'\n  end\nend\n"
                                         << "line 3: TButton has no setting Text";
        QTest::newRow("unknown method") << form + "  object X: TButton\n    OnClick = Pressed\n  end\nend\n"
                                        << "line 3: TSmallForm publishes no method Pressed";
        QTest::newRow("other form") << QStringLiteral("object F: TForm1\nend\n") << "line 1: describes TForm1, not TSmallForm";
    }

    void refusesBrokenDescriptions() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            SmallForm form(text.toStdString());
            QFAIL("the description was accepted");
        } catch (const EFormDescriptionError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Form description, ") + message);
        }
    }

    void buildsTheFormItDescribes() {
        SmallForm form(kSmallForm);
        TButton* go = form.Field<TButton>("Go");
        QCOMPARE(form.Caption(), std::string("It's small"));
        QCOMPARE(form.Widget()->size(), QSize(120, 40));
        QVERIFY(go->BoundsRect() == (TRect{4, 6, 50, 20}));
        test::Click(go);
        QCOMPARE(form.Clicks, 1);
    }

    void translatesFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("qtFilters");
        QTest::newRow("open") << QStringLiteral("Max RLA Files.(*.RLA)|*.rla|All Files.(*.*)|*.*")
                              << QStringList{"Max RLA Files.(*.RLA) (*.rla *.RLA)", "All Files.(*.*) (*.*)"};
        QTest::newRow("save") << QStringLiteral("Photoshop Files.|*.PSD") << QStringList{"Photoshop Files. (*.psd *.PSD)"};
        QTest::newRow("several patterns") << QStringLiteral("Pictures|*.rla;*.psd")
                                          << QStringList{"Pictures (*.rla *.RLA *.psd *.PSD)"};
    }

    void translatesFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, qtFilters);
        QCOMPARE(QtNameFilters(filter), qtFilters);
    }

    void findsTheStartFolder() {
        // Never the working folder: the relative name is the program's, else Pictures (or home).
        QDir(folder_.path()).mkpath(QStringLiteral("work/Images"));
        const QString images = QDir(folder_.filePath(QStringLiteral("work/Images"))).canonicalPath();
        QDir::setCurrent(folder_.filePath(QStringLiteral("work/Images")));
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString fallback = QDir(QFileInfo(pictures).isDir() ? pictures : QDir::homePath()).canonicalPath();
        QCOMPARE(QDir(StartFolder(QStringLiteral("..\\Images"))).canonicalPath(), fallback);
        QCOMPARE(QDir(StartFolder(QString())).canonicalPath(), fallback);
        QCOMPARE(QDir(StartFolder(images + QStringLiteral("/scene.rla"))).canonicalPath(), images);
        const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/../Images");
        QVERIFY(QDir().mkpath(besideProgram));
        QCOMPARE(QDir(StartFolder(QStringLiteral("..\\Images"))).canonicalPath(), QDir(besideProgram).canonicalPath());
        QVERIFY(QDir(besideProgram).removeRecursively());
    }
};

TESSARY_UI_TEST_MAIN(FormDescriptionTest)
#include "form_description_test.moc"
