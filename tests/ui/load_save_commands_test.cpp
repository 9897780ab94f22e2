// The load and save commands driven through the window, with scripted dialogs.
#include "ui_test_support.h"

#include "psd_writer.h"
#include "rla_loader.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QProgressBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace tessary;
using namespace tessary::test;

Q_DECLARE_METATYPE(tessary::test::WindowState)

namespace {

const QString kCaption = QStringLiteral("Tessary V1.0 (alpha)");

// An error box's text: the message with its full stop, then the file and the system's reason.
QString BoxText(const char* message, const QString& file, const char* reason) {
    return QString::fromUtf8(message) + QStringLiteral("\n'") + file + QStringLiteral("'\n") + QString::fromUtf8(reason);
}

// The core's own output for a file, as an oracle for what the window saves.
class FixedOption : public ConversionLink {
public:
    explicit FixedOption(bool checked) : checked_(checked) {}
    void ShowStepProgress(int) override {}
    void ShowSaveProgress(int) override {}
    bool ForceBackground() const override { return checked_; }

private:
    bool checked_;
};

QByteArray ConvertDirectly(const QString& input, const QString& output, bool forceBackground) {
    FixedOption option(forceBackground);
    Converter converter(option);
    if (LoadRlaFile(converter, input.toStdString()) != LoadOutcome::Decoded) return {};
    PsdWriter(converter).WritePsd(output.toStdString());
    return ReadFile(output);
}

}  // namespace

class LoadSaveCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString Path(const QString& name) const { return folder_.filePath(name); }

    // Input files, one for each way a load can end.
    QString GoodFile() const { return Path(QStringLiteral("scene.rla")); }
    QString OtherGoodFile() const { return Path(QStringLiteral("other scene.rla")); }
    QString ShortFile() const { return Path(QStringLiteral("short.rla")); }
    QString WrongMarkFile() const { return Path(QStringLiteral("wrong-mark.rla")); }
    QString DamagedFile() const { return Path(QStringLiteral("damaged.rla")); }
    QString MissingFile() const { return Path(QStringLiteral("missing.rla")); }

    void BringTo(TForm1& form, const QString& state) {
        if (state == QLatin1String("loaded")) Load(form, GoodFile());
        if (state == QLatin1String("unsupported")) Load(form, ShortFile());
        Dialogs().Clear();
    }

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        const QByteArray good = SampleRla(24, 16, 3);
        WriteFile(GoodFile(), good);
        WriteFile(OtherGoodFile(), SampleRla(10, 12, 1));
        // The format test looks at byte 416 only: 416 bytes of a good file fail it...
        WriteFile(ShortFile(), good.left(416));
        // ...and so does a whole good file with another byte there and a header that declares no
        // channel layout (revision 1).
        QByteArray wrongMark = good;
        wrongMark[416] = 'o';
        wrongMark[27] = 1;
        WriteFile(WrongMarkFile(), wrongMark);
        // The header is intact, so the test passes, but the rows run past the end.
        WriteFile(DamagedFile(), good.left(good.size() / 2));
    }

    void init() { Dialogs().Clear(); }

    void startsInTheInitialState() {
        TForm1 form;
        QCOMPARE(Observe(form), InitialState());
        QVERIFY(form.Button3->Enabled());
        QCOMPARE(form.ProgressBar1->Position(), 0);
        QCOMPARE(form.ProgressBar2->Position(), 0);
        QVERIFY(!form.CheckBox1->Checked());
    }

    // Every load outcome from every window state.
    void load_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("answer");  // empty: the open dialog is cancelled
        QTest::addColumn<QString>("to");      // "unchanged", "unsupported", "damaged" or "loaded"
        QTest::addColumn<QString>("error");   // text of the error box; empty: none

        const QString unknownFolder = Path(QStringLiteral("no such folder/scene.rla"));
        struct Row {
            const char* name;
            QString answer;
            const char* to;
            QString error;
        };
        const Row rows[] = {
            {"cancelled", QString(), "unchanged", QString()},
            {"missing file", MissingFile(), "unchanged", BoxText("File not found.", MissingFile(), "No such file or directory")},
            {"missing folder", unknownFolder, "unchanged", BoxText("Invalid filename.", unknownFolder, "No such file or directory")},
            {"416 bytes", ShortFile(), "unsupported", QString()},
            {"no format mark", WrongMarkFile(), "unsupported", QString()},
            {"good file", OtherGoodFile(), "loaded", QString()},
            {"decoding error", DamagedFile(), "damaged", QStringLiteral("*")},
        };
        for (const char* from : {"initial", "loaded", "unsupported"})
            for (const Row& row : rows)
                QTest::addRow("%s, %s", from, row.name) << from << row.answer << row.to << row.error;
    }

    void load() {
        QFETCH(QString, from);
        QFETCH(QString, answer);
        QFETCH(QString, to);
        QFETCH(QString, error);
        TForm1 form;
        BringTo(form, from);
        const WindowState before = Observe(form);

        if (answer.isEmpty()) Dialogs().Cancel(); else Dialogs().Confirm(answer);
        Click(form.Button3);

        if (to == QLatin1String("unchanged")) QCOMPARE(Observe(form), before);
        if (to == QLatin1String("unsupported")) QCOMPARE(Observe(form), UnsupportedState());
        // Not saveable, yet the field names the file, whose fault the box tells.
        if (to == QLatin1String("damaged")) QCOMPARE(Observe(form), (WindowState{false, false, answer}));
        if (to == QLatin1String("loaded")) QCOMPARE(Observe(form), LoadedState(answer, 2));
        if (error.isEmpty()) {
            QCOMPARE(Dialogs().ErrorBoxes.size(), 0u);
        } else {
            QCOMPARE(Dialogs().ErrorBoxes.size(), 1u);
            QCOMPARE(Dialogs().ErrorBoxes[0].Caption, kCaption);
            if (error == QLatin1String("*")) {
                // The decoder's own message, with the full stop the box adds, and the file.
                QVERIFY(Dialogs().ErrorBoxes[0].Text.startsWith(QLatin1String("Damaged RLA file: ")));
                QVERIFY(Dialogs().ErrorBoxes[0].Text.endsWith(QLatin1String("file.\n'") + answer + QLatin1Char('\'')));
            } else {
                QCOMPARE(Dialogs().ErrorBoxes[0].Text, error);
            }
        }
        QCOMPARE(form.ProgressBar1->Position(), 0);
        QCOMPARE(form.ProgressBar2->Position(), 0);
    }

    // While a file loads the field says so: a good file is no "File Type Not Supported".
    void fieldTellsOfTheLoadWhileItRuns() {
        TForm1 form;
        QStringList shown;
        QObject::connect(qobject_cast<QProgressBar*>(form.ProgressBar1->Widget()), &QProgressBar::valueChanged,
                         [&] { shown.append(Observe(form).StatusText); });
        Load(form, OtherGoodFile());
        QVERIFY(!shown.isEmpty());
        shown.removeDuplicates();
        QCOMPARE(shown, QStringList{QStringLiteral("Loading 'other scene.rla'\u2026")});
        QCOMPARE(Observe(form), LoadedState(OtherGoodFile(), 2));
    }

    void openDialogIsSetUpAsDescribed() {
        TForm1 form;
        Dialogs().Cancel();
        Click(form.Button3);
        QCOMPARE(Dialogs().Requests.size(), 1u);
        const widgets::FileDialogRequest& request = Dialogs().Requests[0];
        QCOMPARE(request.Kind, widgets::FileDialogRequest::Purpose::Open);
        QCOMPARE(request.Title, std::string("Choose Input File"));
        QCOMPARE(request.Filter, std::string("Renders.(*.RLA;*.RPF;*.EXR)|*.rla;*.rpf;*.exr|Max RLA Files.(*.RLA)|*.rla;*.rpf|"
                                             "Cryptomatte EXR Files.(*.exr)|*.exr|All Files.(*.*)|*.*"));
        QCOMPARE(request.InitialDir, std::string("..\\Images"));
        QVERIFY(request.DefaultExt.empty());
    }

    void saveIsNotOfferedBeforeALoad() {
        TForm1 form;
        Click(form.Button4);
        QVERIFY(Dialogs().Requests.empty());
    }

    void saveOutcomes_data() {
        QTest::addColumn<QString>("answer");  // empty: cancelled
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("error");
        QTest::newRow("cancelled") << QString() << false << QString();
        QTest::newRow("written") << Path(QStringLiteral("out.psd")) << true << QString();
        const QString unknownFolder = Path(QStringLiteral("no such folder/out.psd"));
        QTest::newRow("missing folder") << unknownFolder << false
                                        << BoxText("Invalid filename.", unknownFolder, "No such file or directory");
        QTest::newRow("onto a folder") << folder_.path() << false
                                       << BoxText("File access denied.", folder_.path(), "Is a directory");
        // A device that takes no byte fails the save after the bars have moved: they go back to 0.
        QTest::newRow("full device") << QStringLiteral("/dev/full") << false
                                     << BoxText("Disk full.", QStringLiteral("/dev/full"), "No space left on device");
    }

    void saveOutcomes() {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        QFETCH(QString, error);
        QFile::remove(Path(QStringLiteral("out.psd")));
        TForm1 form;
        BringTo(form, QStringLiteral("loaded"));

        if (answer.isEmpty()) Dialogs().Cancel(); else Dialogs().Confirm(answer);
        Click(form.Button4);

        QCOMPARE(Observe(form), written ? SavedState(answer, 4) : LoadedState(GoodFile(), 4));
        QCOMPARE(QFile::exists(Path(QStringLiteral("out.psd"))), written);
        QCOMPARE(Dialogs().ErrorBoxes.size(), error.isEmpty() ? 0u : 1u);
        if (!error.isEmpty()) {
            QCOMPARE(Dialogs().ErrorBoxes[0].Caption, kCaption);
            QCOMPARE(Dialogs().ErrorBoxes[0].Text, error);
        }
        QCOMPARE(form.ProgressBar1->Position(), 0);
        QCOMPARE(form.ProgressBar2->Position(), 0);
    }

    void saveDialogStartsAtTheFileLastChosenForLoading() {
        TForm1 form;
        Load(form, GoodFile());
        Load(form, MissingFile());  // fails before the format test: the window stays loaded
        Dialogs().Cancel();
        Click(form.Button4);
        const widgets::FileDialogRequest& request = Dialogs().Requests.back();
        QCOMPARE(request.Kind, widgets::FileDialogRequest::Purpose::Save);
        QCOMPARE(request.InitialDir, MissingFile().toStdString());
        QCOMPARE(request.FileName, std::string("scene.psd"));  // the render's name, offered in that folder
        QCOMPARE(request.DefaultExt, std::string("psd"));
        QCOMPARE(request.Filter, std::string("Photoshop Files.|*.PSD"));
        QVERIFY(request.Title.empty());
    }

    // The window's save equals the core's conversion with the box's state at that save.
    void checkBoxActsOnTheNextSave() {
        const QByteArray plain = ConvertDirectly(GoodFile(), Path(QStringLiteral("plain.psd")), false);
        const QByteArray forced = ConvertDirectly(GoodFile(), Path(QStringLiteral("forced.psd")), true);
        QVERIFY(!plain.isEmpty());
        QVERIFY(plain != forced);

        TForm1 form;
        form.CheckBox1->SetChecked(true);  // ticked before any load, as the user may
        Load(form, GoodFile());
        Save(form, Path(QStringLiteral("first.psd")));
        form.CheckBox1->SetChecked(false);
        Save(form, Path(QStringLiteral("second.psd")));

        QCOMPARE(ReadFile(Path(QStringLiteral("first.psd"))), forced);
        QCOMPARE(ReadFile(Path(QStringLiteral("second.psd"))), plain);
    }

    // Layers over the whole canvas would pass a PSD file's 2 GB (62 objects and the background
    // at 4K): the save writes the compact form, and a box says so.
    void aRenderPastTwoGigabytesIsSavedCompactAndABoxSaysSo() {
        const QString crowded = Path(QStringLiteral("crowded.rla"));
        WriteFile(crowded, SampleRla(3840, 2160, 62));
        TForm1 form;
        Load(form, crowded);
        const QString out = Path(QStringLiteral("crowded.psd"));
        Save(form, out);
        QCOMPARE(Dialogs().InformationBoxes.size(), 1u);
        QCOMPARE(Dialogs().InformationBoxes[0].Text,
                 QStringLiteral("'") + out +
                     QStringLiteral("'\nToo large for layers that cover the whole canvas (they would need 2157660674 bytes, "
                                    "a PSD file less than 2147483648); writing the compact form instead."));
        QVERIFY(QFileInfo(out).size() < 100'000'000);
        QCOMPARE(Observe(form), SavedState(out, 63));
    }

    // A canvas wider than a PSD's 30,000 pixels: the dialog offers the large document format's
    // name, the file is one, and a box says why; a name ending .psd is refused.
    void aCanvasPastThirtyThousandPixelsIsSavedAsALargeDocument() {
        const QString wide = Path(QStringLiteral("wide.rla"));
        WriteFile(wide, SampleRla(30001, 3, 2));
        TForm1 form;
        Load(form, wide);
        const QString out = Path(QStringLiteral("wide.psb"));
        Save(form, out);
        const widgets::FileDialogRequest& request = Dialogs().Requests.back();
        QCOMPARE(request.FileName, std::string("wide.psb"));
        QCOMPARE(request.DefaultExt, std::string("psb"));
        QCOMPARE(request.Filter, std::string("Large Document Files.|*.PSB"));
        QCOMPARE(Dialogs().InformationBoxes.size(), 1u);
        QCOMPARE(Dialogs().InformationBoxes[0].Text,
                 QStringLiteral("'") + out +
                     QStringLiteral("'\nThe canvas is 30001 pixels across, more than a PSD's 30000: writing the large document format "
                                    "(PSB)."));
        QCOMPARE(ReadFile(out).mid(0, 6), QByteArray("8BPS\0\2", 6));
        Save(form, Path(QStringLiteral("wide.psd")));
        QCOMPARE(Dialogs().ErrorBoxes.size(), 1u);
        QVERIFY(Dialogs().ErrorBoxes[0].Text.contains(QStringLiteral("would hold the large document format (PSB)")));
        QVERIFY(!QFile::exists(Path(QStringLiteral("wide.psd"))));
        // The next render that a PSD holds is offered as one again.
        Load(form, GoodFile());
        Dialogs().Cancel();
        Click(form.Button4);
        QCOMPARE(Dialogs().Requests.back().DefaultExt, std::string("psd"));
    }

    void twoSavesOfOneLoadAreIdentical() {
        TForm1 form;
        Load(form, GoodFile());
        Save(form, Path(QStringLiteral("once.psd")));
        Save(form, Path(QStringLiteral("twice.psd")));
        QVERIFY(!ReadFile(Path(QStringLiteral("once.psd"))).isEmpty());
        QCOMPARE(ReadFile(Path(QStringLiteral("twice.psd"))), ReadFile(Path(QStringLiteral("once.psd"))));
    }

    // A failed load keeps the earlier image; an unsupported one keeps it too, but unsaveable
    // until a good load returns.
    void failedLoadsKeepTheEarlierImage() {
        const QByteArray expected = ConvertDirectly(GoodFile(), Path(QStringLiteral("expected.psd")), false);
        TForm1 form;
        Load(form, GoodFile());
        Load(form, MissingFile());
        Save(form, Path(QStringLiteral("after-missing.psd")));
        QCOMPARE(ReadFile(Path(QStringLiteral("after-missing.psd"))), expected);

        Load(form, WrongMarkFile());
        QCOMPARE(Observe(form), UnsupportedState());
        Load(form, GoodFile());
        QCOMPARE(Observe(form), LoadedState(GoodFile(), 4));
    }

    void typedStatusTextIsReplacedByTheNextLoad() {
        TForm1 form;
        Load(form, GoodFile());
        form.Edit1->SetText("typed by the user");
        Save(form, Path(QStringLiteral("typed.psd")));
        QVERIFY(QFile::exists(Path(QStringLiteral("typed.psd"))));
        Load(form, OtherGoodFile());
        QCOMPARE(Observe(form), LoadedState(OtherGoodFile(), 2));
    }

    // A drop is the load command on the dropped file: one local file only.
    void drop_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("to");     // "unchanged" or "loaded"
        QTest::addColumn<QString>("error");  // text of the error box; empty: none
        const QUrl good = QUrl::fromLocalFile(OtherGoodFile());
        QTest::addRow("one file") << QList<QUrl>{good} << QString() << "loaded" << QString();
        QTest::addRow("two files") << QList<QUrl>{good, QUrl::fromLocalFile(GoodFile())} << QString() << "unchanged"
                                   << QString();
        QTest::addRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.rla"))} << QString()
                                       << "unchanged" << QString();
        QTest::addRow("text") << QList<QUrl>{} << OtherGoodFile() << "unchanged" << QString();
        QTest::addRow("missing file") << QList<QUrl>{QUrl::fromLocalFile(MissingFile())} << QString() << "unchanged"
                                      << BoxText("File not found.", MissingFile(), "No such file or directory");
    }

    void drop() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QString, to);
        QFETCH(QString, error);
        TForm1 form;
        Load(form, GoodFile());
        Dialogs().Clear();
        QMimeData data;
        if (!urls.isEmpty()) data.setUrls(urls);
        if (!text.isEmpty()) data.setText(text);
        const QPoint at(100, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.Widget(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.Widget(), &drop);
        QTest::qWait(50);  // the load runs once the drop has been answered

        QCOMPARE(Observe(form), (to == QLatin1String("loaded") ? LoadedState(OtherGoodFile(), 2) : LoadedState(GoodFile(), 4)));
        QCOMPARE(Dialogs().ErrorBoxes.size(), error.isEmpty() ? 0u : 1u);
        if (!error.isEmpty()) QCOMPARE(Dialogs().ErrorBoxes.front().Text, error);
        if (to == QLatin1String("loaded")) {
            Save(form, Path(QStringLiteral("dropped.psd")));
            QCOMPARE(Dialogs().Requests.back().InitialDir, OtherGoodFile().toStdString());
        }
    }

    // Typing the render's own name into the save dialog would replace the render by its PSD.
    void savingOverTheLoadedRenderIsRefused() {
        const QByteArray render = ReadFile(GoodFile());
        TForm1 form;
        Load(form, GoodFile());
        Save(form, GoodFile());
        QCOMPARE(ReadFile(GoodFile()), render);
        QCOMPARE(Dialogs().ErrorBoxes.size(), 1u);
        QCOMPARE(Dialogs().ErrorBoxes.front().Text,
                 BoxText("File access denied.", GoodFile(), "It is the render being converted, which saving over would destroy"));
        QCOMPARE(Observe(form), LoadedState(GoodFile(), 4));
    }

    // Owned by the main form, so that closing one never counts as closing the last window.
    void dialogsAndBoxesBelongToTheMainForm() {
        TForm1* form = nullptr;
        widgets::Application->CreateForm(form);
        Load(*form, MissingFile());
        QCOMPARE(Dialogs().Owners, (std::vector<widgets::TForm*>{form, form}));
    }
};

TESSARY_UI_TEST_MAIN(LoadSaveCommandsTest)
#include "load_save_commands_test.moc"
