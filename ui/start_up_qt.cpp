#include "start_up.h"

#include "qt_fonts.h"

#include <QApplication>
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

}  // namespace tessary
