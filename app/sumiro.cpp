#include "afterfirstpaint.h"
#include "application.h"
#include "applicationicon.h"
#include "cachefolder.h"
#include "fmain.h"
#include "kanatable.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Without a display Qt prints a page of advice and aborts with a core dump; the user gets one
// line and an exit status instead.
constexpr char kNoDisplay[] = SUMIRO_PROGRAM_NAME ": no display to show the window on";

bool platformChosen(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

bool displayNamed()
{
#ifdef Q_OS_LINUX
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

// While the application starts, the platform plugin's messages are held back: when it cannot
// start, the first of them says why in the one line; otherwise they are passed on as they were.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray category(context.category ? context.category : "");
    if (type == QtFatalMsg) {
        const QString cause =
            heldMessages.empty() ? text.section(u'\n', 0, 0) : heldMessages.front().text;
        std::fprintf(stderr, "%s (%s)\n", kNoDisplay, cause.toLocal8Bit().constData());
        std::_Exit(EXIT_FAILURE);
    }
    if (category.startsWith("qt.qpa")) {
        heldMessages.push_back({type, category, text});
        return;
    }
    previousHandler(type, context, text);
}

void releaseStartupMessages()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &m : heldMessages)
        previousHandler(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()),
                        m.text);
    heldMessages.clear();
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // Reaching a file-size limit must fail the write, which the program reports, not end it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (!platformChosen(argc, argv) && !displayNamed()) {
        std::fprintf(stderr, "%s (DISPLAY and WAYLAND_DISPLAY are not set)\n", kNoDisplay);
        return EXIT_FAILURE;
    }
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication application(argc, argv);
    releaseStartupMessages();
    Application::LoadQtTranslation();
    // The desktop entry passes --cache-folder; from a terminal the clip files go where the user is.
    if (QCoreApplication::arguments().mid(1).contains(u"--cache-folder")) {
        const QString error = EnterCacheFolder(QStringLiteral(SUMIRO_PROGRAM_NAME));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", SUMIRO_PROGRAM_NAME, error.toLocal8Bit().constData());
            return EXIT_FAILURE;
        }
    }
    const QString desktopId = QString::fromLatin1(Edition().desktopId);
    QGuiApplication::setDesktopFileName(desktopId);
    TForm1 Form1;
    // The first picture read looks for Qt's image readers, which took longer than anything else
    // the first paint waited for. Set right after it, the icon comes as the window's content
    // does, and before the window's own work after the paint (this is asked for after it).
    AfterFirstPaint(Form1,
                    [desktopId] { QApplication::setWindowIcon(ApplicationIcon(desktopId)); });
    Form1.show();
    return application.exec();
}
