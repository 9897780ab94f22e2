// Shows the window as start-up builds it and saves a picture of it to the file named first.
#include "form1.h"
#include "start_up.h"

#include <QScreen>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    tessary::widgets::TApplication application(argc, argv);
    tessary::InitializeTessary(application);
    application.CreateForm(tessary::Form1);
    QWidget* window = tessary::Form1->Widget();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return 1;
    const QPixmap picture = window->screen()->grabWindow(window->winId());
    if (!picture.save(output)) return 1;
    std::printf("window picture: %s\n", qPrintable(output));
    return 0;
}
