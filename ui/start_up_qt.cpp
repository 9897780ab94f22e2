#include "start_up.h"

#include "qt_fonts.h"

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <QFontDatabase>
#include <QIcon>

namespace tessary {

void UseTessaryLook() {
    // The window's bitmap font and a real bold face for it. Added by file because fontconfig
    // hides bitmap fonts from Qt; a missing file leaves Qt's fallback font, and the window
    // then scales itself to that font's height.
    for (const char* file : {"ms_sans_serif.ttf", "tahoma.ttf", "tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral(TESSARY_FONT_DIR "/") + QLatin1String(file));
    widgets::SetBoldFace(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ui/tessary.png")));
}

namespace {

// Where the display was looked for, for the one line that says none answered.
std::string DisplaySought() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return std::string("WAYLAND_DISPLAY is '") + wayland + "'";
    if (x && *x) return std::string("DISPLAY is '") + x + "'";
    return "DISPLAY is not set";
}

// While the platform plugin starts, its warnings lead up to its abort; both give way to the line.
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tessary: cannot open the window: no display answers (%s); tessary-convert converts without one\n",
                     DisplaySought().c_str());
        std::_Exit(1);
    }
    if (context.category && QByteArray(context.category).startsWith("qt.qpa")) return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

void ExpectWindowSystem() { qInstallMessageHandler(StartUpMessages); }

void WindowSystemStarted() { qInstallMessageHandler(nullptr); }

}  // namespace tessary
