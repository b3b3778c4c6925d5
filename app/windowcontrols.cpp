/*
 * Builds the window in an order that matters: the look first, then the controls, then position and
 * focus. The title line is sized to its text in the font it inherits from the window, and centring
 * needs the fixed size. The controls are children of the window, which deletes them; the returned
 * struct only carries pointers and owns nothing.
 */
#include "windowcontrols.h"

#include "closeglyph.h"
#include "japanesefonts.h"
#include "kanatable.h"
#include "katakanalist.h"
#include "pushbutton.h"
#include "tahoma.h"
#include "windowlayout.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>

namespace {

QString titleLine()
{
    return QStringLiteral("%1 Stroke Order  Ver.0.01  (C) 2026 The Sumiro authors")
        .arg(QLatin1StringView(Edition().englishName));
}

// Centred on the rectangle spanning all monitors, never left of or above its top-left corner.
QPoint desktopCentre(const QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return {};
    const QRect desktop = screen->virtualGeometry();
    // Before the window is first shown its frame is not counted here. A 643x567 window on a
    // 1920x1080 desktop at 0,0 goes to (638, 256); on a desktop narrower than the window the
    // offset is negative and qMax keeps the left edge.
    const QSize size = window.frameGeometry().size();
    return {qMax(desktop.left(), desktop.left() + (desktop.width() - size.width()) / 2),
            qMax(desktop.top(), desktop.top() + (desktop.height() - size.height()) / 2)};
}

void setWindowLook(QWidget &window)
{
    ProvideTahoma();
    window.setWindowTitle(QString::fromUtf16(Edition().caption));
    // Replaces the whole set of flags, and hides a window already visible, so it belongs before
    // show(). CustomizeWindowHint drops the default decorations, leaving those named here.
    window.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(WindowLayout::kClientSize);
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
    QFont font = WithJapaneseFallbacks(QStringLiteral("Tahoma"));
    font.setPixelSize(WindowLayout::kFontPixels);
    window.setFont(font);
}

} // namespace

WindowControls CreateWindowControls(QWidget &window)
{
    setWindowLook(window);
    WindowControls c;

    c.showButton = new TPushButton(QStringLiteral("筆順を見る"), &window);
    c.showButton->setObjectName(QStringLiteral("Button1"));
    c.showButton->setGeometry(WindowLayout::kShowButton);

    c.panel = new QFrame(&window);
    c.panel->setObjectName(QStringLiteral("Panel1"));
    c.panel->setGeometry(WindowLayout::kPanel);
    c.panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    c.panel->setLineWidth(1);
    c.panel->setFocusPolicy(Qt::NoFocus);
    c.panel->setAccessibleName(QStringLiteral("筆順"));

    c.list = new TKatakanaList(&window);
    c.list->setObjectName(QStringLiteral("lbKata"));
    c.list->setGeometry(WindowLayout::kList);
    // Clip numbers start at 1 and rows at 0, so clip n is in row n - 1. Each item appends itself
    // to the list, which owns it.
    for (int n = 1; n <= RSMaxNum; ++n)
        (new QListWidgetItem(ListText(n), c.list))->setSizeHint(c.list->gridSize());

    c.titleLine = new QLabel(titleLine(), &window);
    c.titleLine->setObjectName(QStringLiteral("Label1"));
    c.titleLine->move(WindowLayout::kTitleLine);
    c.titleLine->adjustSize();

    c.closeButton = new TPushButton(QStringLiteral("閉じる(&C)"), &window);
    c.closeButton->setObjectName(QStringLiteral("BitBtn1"));
    c.closeButton->setGeometry(WindowLayout::kCloseButton);
    c.closeButton->setIcon(CloseGlyph());
    // Spelled out so that the name leaves out the caption's "(&C)" mnemonic.
    c.closeButton->setAccessibleName(QStringLiteral("閉じる"));

    c.showButton->setAccessibleName(c.showButton->text());
    c.list->setAccessibleName(QString::fromUtf16(Edition().scriptName));
    c.titleLine->setAccessibleName(c.titleLine->text());

    window.move(desktopCentre(window));

    QWidget::setTabOrder(c.showButton, c.list);
    QWidget::setTabOrder(c.list, c.closeButton);
    // The window is not shown yet; Qt remembers this choice and applies it once the window becomes
    // active.
    c.showButton->setFocus();
    return c;
}
