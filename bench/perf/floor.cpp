// The floor the start-up time is compared with: the main window's own look and controls, with
// nothing behind them (no multimedia, no clips, no handlers).
#include "windowcontrols.h"

#include <QApplication>
#include <QListWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The player is no widget: a plain object holds its place.
    QObject player(&window);
    const WindowControls controls = CreateWindowControls(window);
    controls.list->setCurrentRow(5);
    window.show();
    return application.exec();
}
