#pragma once

#include "dialog_host.h"
#include "form1.h"
#include "start_up.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <deque>
#include <vector>

namespace tessary::test {

// Stands in for the user at every modal window: file dialogs take the answers queued for
// them, and error boxes are recorded instead of shown.
class ScriptedDialogs : public widgets::DialogHost {
public:
    struct ErrorBox {
        QString Caption;
        QString Text;
    };

    void Confirm(const QString& fileName) { answers_.emplace_back(fileName); }
    void Cancel() { answers_.emplace_back(std::nullopt); }
    void Clear();

    std::optional<std::string> RunFileDialog(widgets::TForm* owner, const widgets::FileDialogRequest& request) override;
    void ShowErrorBox(widgets::TForm* owner, const std::string& caption, const std::string& text) override;
    void ShowInformationBox(widgets::TForm* owner, const std::string& caption, const std::string& text) override;

    std::vector<widgets::FileDialogRequest> Requests;
    std::vector<widgets::TForm*> Owners;  // of every dialog and box, in the order shown
    std::vector<ErrorBox> ErrorBoxes;
    std::vector<ErrorBox> InformationBoxes;

private:
    std::deque<std::optional<QString>> answers_;
};

// The dialogs that the test program's application uses.
ScriptedDialogs& Dialogs();

// The state the commands keep the window in, as the user sees it.
struct WindowState {
    bool SaveEnabled;
    bool StatusEnabled;
    QString StatusText;
    bool operator==(const WindowState&) const = default;
};
WindowState Observe(const TForm1& form);
WindowState InitialState();
WindowState UnsupportedState();
// After loading, or saving, `fileName`: a render of `layers` layers.
WindowState LoadedState(const QString& fileName, int layers);
WindowState SavedState(const QString& fileName, int layers);

// A click as the user gives it: none when the button is disabled.
void Click(widgets::TButton* button);
// Loads `fileName` through the open dialog.
void Load(TForm1& form, const QString& fileName);
// Saves to `fileName` through the save dialog.
void Save(TForm1& form, const QString& fileName);

QByteArray SampleRla(int width, int height, int objects);
void WriteFile(const QString& fileName, const QByteArray& bytes);
QByteArray ReadFile(const QString& fileName);

// Runs a QtTest class with the application set up as start-up sets it, scripted dialogs in place.
int RunTests(int argc, char** argv, QObject& tests);

}  // namespace tessary::test

#define TESSARY_UI_TEST_MAIN(TestClass)                               \
    int main(int argc, char** argv) {                                 \
        TestClass tests;                                              \
        return tessary::test::RunTests(argc, argv, tests);            \
    }

QT_BEGIN_NAMESPACE
namespace QTest {
template <>
inline char* toString(const tessary::test::WindowState& state) {
    return qstrdup(QStringLiteral("{save %1, status %2 \"%3\"}")
                       .arg(state.SaveEnabled ? "enabled" : "disabled", state.StatusEnabled ? "enabled" : "disabled",
                            state.StatusText)
                       .toUtf8()
                       .constData());
}
}  // namespace QTest
QT_END_NAMESPACE
