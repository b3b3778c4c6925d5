// The floor the start-up time is compared with: the main window's controls in the same geometry,
// fonts and texts, with nothing behind them (no multimedia, no clips, no handlers).
#include "katakanatable.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("スミロ（カタカナ）"));
    window.setFixedSize(643, 567);
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    window.setFont(font);

    // The player is no widget: a plain object holds its place.
    QObject player(&window);

    auto *button = new QPushButton(QStringLiteral("筆順を見る"), &window);
    button->setGeometry(8, 52, 84, 45);

    auto *panel = new QFrame(&window);
    panel->setGeometry(98, 36, 512, 360);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto *list = new QListWidget(&window);
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPixelSize(16);
    list->setFont(listFont);
    QPalette sky = list->palette();
    sky.setColor(QPalette::Base, QColor(166, 202, 240));
    list->setPalette(sky);
    list->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    list->setLineWidth(2);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setUniformItemSizes(true);
    list->setGridSize(QSize(56, 19));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setGeometry(8, 402, 620, 147);
    for (int n = 1; n <= RSMaxNum; ++n)
        (new QListWidgetItem(ListText(n), list))->setSizeHint(list->gridSize());
    list->setCurrentRow(5);

    auto *label = new QLabel(
        QStringLiteral("Katakana Stroke Order  Ver.0.01  (C) 2026 The Sumiro authors"), &window);
    label->move(189, 8);
    label->adjustSize();

    auto *close = new QPushButton(QStringLiteral("閉じる(&C)"), &window);
    close->setGeometry(550, 5, 75, 25);

    // Centred like the main window, so the harness looks at the same pixels.
    const QRect desktop = window.screen()->virtualGeometry();
    window.move(desktop.left() + (desktop.width() - window.width()) / 2,
                desktop.top() + (desktop.height() - window.height()) / 2);
    button->setFocus();
    window.show();
    return application.exec();
}
