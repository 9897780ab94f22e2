#include "start_up.h"

#include "qt_fonts.h"
#include "form1.h"
#include "temporary_files.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>

namespace tessary {

void InitializeTessary(widgets::TApplication& application) {
    application.Initialize();
    RemoveTemporaryFilesOnSignals(CleanUpSignals::Window);
    application.SetTitle("Tessary V1.0 (alpha)");
    // The window's bitmap font and a real bold face for it. Added by file because fontconfig
    // hides bitmap fonts from Qt; a missing file leaves Qt's fallback font, and the window
    // then scales itself to that font's height.
    for (const char* file : {"ms_sans_serif.ttf", "tahoma.ttf", "tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral(TESSARY_FONT_DIR "/") + QLatin1String(file));
    widgets::SetBoldFace(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ui/tessary.png")));
}

void LoadFileNamedAtStartUp(widgets::TApplication& application, TForm1& form) {
    const QStringList arguments = QCoreApplication::arguments();  // without Qt's own options
    if (arguments.size() != 2) return;
    const std::string fileName = QFile::encodeName(QFileInfo(arguments[1]).absoluteFilePath()).toStdString();
    application.Queue([&form, fileName] { form.LoadFile(fileName); });
}

}  // namespace tessary
