/*
 * Runs the window tests with scripted answers in place of real dialogs, and supplies the sample
 * files and expected states they compare against. RunTests installs one ScriptedDialogs as the
 * application's dialog host and keeps a pointer to it, which Dialogs() hands to the tests. A test
 * queues an answer, clicks a button, then reads the recorded requests and boxes and the state that
 * Observe takes from the form.
 */
#include "ui_test_support.h"

#include <QFileInfo>

#include "sample_scene.h"

#include <QAbstractButton>
#include <QFile>

#include <stdexcept>

namespace tessary::test {

namespace {
// Not owned here: the dialog host passed to the application is the owner. Null until RunTests sets
// it, so Dialogs() must not be called earlier.
ScriptedDialogs* scripted = nullptr;
}

ScriptedDialogs& Dialogs() { return *scripted; }

void ScriptedDialogs::Clear() {
    answers_.clear();
    Requests.clear();
    ErrorBoxes.clear();
    InformationBoxes.clear();
    Owners.clear();
}

// Each dialog uses up one answer, in the order queued. An empty optional in the queue means the
// user cancels, which differs from an empty queue.
std::optional<std::string> ScriptedDialogs::RunFileDialog(widgets::TForm* owner, const widgets::FileDialogRequest& request) {
    Requests.push_back(request);
    Owners.push_back(owner);
    // A dialog nobody answers would hang a real run; here it fails the command loudly.
    if (answers_.empty()) throw std::logic_error("a file dialog was shown with no answer queued");
    const std::optional<QString> answer = answers_.front();
    answers_.pop_front();
    if (!answer) return std::nullopt;
    return QFile::encodeName(*answer).toStdString();
}

void ScriptedDialogs::ShowErrorBox(widgets::TForm* owner, const std::string& caption, const std::string& text) {
    ErrorBoxes.push_back({QString::fromStdString(caption), QString::fromStdString(text)});
    Owners.push_back(owner);
}

void ScriptedDialogs::ShowInformationBox(widgets::TForm* owner, const std::string& caption, const std::string& text) {
    InformationBoxes.push_back({QString::fromStdString(caption), QString::fromStdString(text)});
    Owners.push_back(owner);
}

WindowState Observe(const TForm1& form) {
    return {form.Button4->Enabled(), form.Edit1->Enabled(), QString::fromStdString(form.Edit1->Text())};
}

WindowState InitialState() { return {false, false, QStringLiteral("Choose a file.")}; }

WindowState UnsupportedState() { return {false, false, QStringLiteral("File Type Not Supported")}; }

namespace {
// Done("Loaded", "/tmp/scene.rla", 4) expects "Loaded 'scene.rla': 4 layers."; with 1 it ends in
// "1 layer."
WindowState Done(const char* what, const QString& fileName, int layers) {
    return {true, true, QStringLiteral("%1 '%2': %3 layer%4.").arg(QLatin1String(what), QFileInfo(fileName).fileName()).arg(layers).arg(layers == 1 ? "" : "s")};
}
}  // namespace

WindowState LoadedState(const QString& fileName, int layers) { return Done("Loaded", fileName, layers); }

WindowState SavedState(const QString& fileName, int layers) { return Done("Saved", fileName, layers); }

// QAbstractButton::click() does nothing on a disabled button, so tests can also show that a
// command is not offered.
void Click(widgets::TButton* button) { qobject_cast<QAbstractButton*>(button->Widget())->click(); }

void Load(TForm1& form, const QString& fileName) {
    // Queued before the click, because the dialog asks for its answer while the click is still
    // being handled.
    Dialogs().Confirm(fileName);
    Click(form.Button3);
}

void Save(TForm1& form, const QString& fileName) {
    Dialogs().Confirm(fileName);
    Click(form.Button4);
}

QByteArray SampleRla(int width, int height, int objects) {
    const std::vector<std::uint8_t> bytes = EncodeRla(MakeSampleScene(width, height, objects));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void WriteFile(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

// A file that cannot be opened reads as empty, the same as an empty one.
QByteArray ReadFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

int RunTests(int argc, char** argv, QObject& tests) {
    widgets::TApplication application(argc, argv);
    InitializeTessary(application);
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Taken before the move below, which leaves dialogs null.
    scripted = dialogs.get();
    application.SetDialogHost(std::move(dialogs));
    return QTest::qExec(&tests, argc, argv);
}

}  // namespace tessary::test
