// The floor the start-up time is compared with: the main window's controls in the same geometry,
// fonts and texts, with nothing behind them (no multimedia, no clips, no handlers).
#include "kanatable.h"
#include "tahoma.h"
#include "windowlayout.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ProvideTahoma(); // the same font as the window's
    QWidget window(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("スミロ（カタカナ）"));
    window.setFixedSize(WindowLayout::kClientSize);
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(WindowLayout::kFontPixels);
    window.setFont(font);

    // The player is no widget: a plain object holds its place.
    QObject player(&window);

    auto *button = new QPushButton(QStringLiteral("筆順を見る"), &window);
    button->setGeometry(WindowLayout::kShowButton);

    auto *panel = new QFrame(&window);
    panel->setGeometry(WindowLayout::kPanel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto *list = new QListWidget(&window);
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPixelSize(WindowLayout::kListFontPixels);
    list->setFont(listFont);
    QPalette sky = list->palette();
    sky.setColor(QPalette::Base, QColor(WindowLayout::kListBase));
    list->setPalette(sky);
    list->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    list->setLineWidth(2);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setUniformItemSizes(true);
    list->setGridSize(WindowLayout::kListCell);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setGeometry(WindowLayout::kList);
    for (int n = 1; n <= RSMaxNum; ++n)
        (new QListWidgetItem(ListText(n), list))->setSizeHint(list->gridSize());
    list->setCurrentRow(5);

    auto *label = new QLabel(
        QStringLiteral("Katakana Stroke Order  Ver.0.01  (C) 2026 The Sumiro authors"), &window);
    label->move(WindowLayout::kTitleLine);
    label->adjustSize();

    auto *close = new QPushButton(QStringLiteral("閉じる(&C)"), &window);
    close->setGeometry(WindowLayout::kCloseButton);

    // Centred like the main window, so the harness looks at the same pixels.
    const QRect desktop = window.screen()->virtualGeometry();
    window.move(desktop.left() + (desktop.width() - window.width()) / 2,
                desktop.top() + (desktop.height() - window.height()) / 2);
    button->setFocus();
    window.show();
    return application.exec();
}
