#include "applicationicon.h"
#include "fmain.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // Reaching a file-size limit must fail the write, which the program reports, not end it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.sumiro.Sumiro"));
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
