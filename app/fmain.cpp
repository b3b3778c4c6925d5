#include "fmain.h"

#include "application.h"
#include "catalogue.h"
#include "closeglyph.h"
#include "kanatable.h"
#include "katakanalist.h"
#include "mediaplayer.h"
#include "playback.h"
#include "pushbutton.h"
#include "tahoma.h"
#include "windowlayout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QShortcut>

#include <chrono>
#include <random>

namespace {

std::mt19937 &randomGenerator()
{
    static std::mt19937 generator;
    return generator;
}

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
    const QSize size = window.frameGeometry().size();
    return {qMax(desktop.left(), desktop.left() + (desktop.width() - size.width()) / 2),
            qMax(desktop.top(), desktop.top() + (desktop.height() - size.height()) / 2)};
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    ProvideTahoma();
    createControls();
    connectHandlers();
    Application::Guard([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    setWindowTitle(QString::fromUtf16(Edition().caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(WindowLayout::kClientSize);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(WindowLayout::kFontPixels);
    setFont(font);

    MediaPlayer1 = new TMediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));

    Button1 = new TPushButton(QStringLiteral("筆順を見る"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(WindowLayout::kShowButton);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(WindowLayout::kPanel);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setFocusPolicy(Qt::NoFocus);
    Panel1->setAccessibleName(QStringLiteral("筆順"));

    lbKata = new TKatakanaList(this);
    lbKata->setObjectName(QStringLiteral("lbKata"));
    lbKata->setGeometry(WindowLayout::kList);
    for (int n = 1; n <= RSMaxNum; ++n)
        (new QListWidgetItem(ListText(n), lbKata))->setSizeHint(lbKata->gridSize());

    Label1 = new QLabel(titleLine(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(WindowLayout::kTitleLine);
    Label1->adjustSize();

    BitBtn1 = new TPushButton(QStringLiteral("閉じる(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(WindowLayout::kCloseButton);
    BitBtn1->setIcon(CloseGlyph());
    BitBtn1->setAccessibleName(QStringLiteral("閉じる"));

    Button1->setAccessibleName(Button1->text());
    lbKata->setAccessibleName(QString::fromUtf16(Edition().scriptName));
    Label1->setAccessibleName(Label1->text());

    move(desktopCentre(*this));

    setTabOrder(Button1, lbKata);
    setTabOrder(lbKata, BitBtn1);
    Button1->setFocus();
}

void TForm1::connectHandlers()
{
    connect(Button1, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { Button1Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    // Window managers close on Alt+F4 themselves; without one the window still does.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this), &QShortcut::activated, this,
            &QWidget::close);
    connect(MediaPlayer1, &TMediaPlayer::notified, this,
            [this] { Application::Guard([this] { MediaPlayer1Notify(); }); });
    connect(lbKata, &QListWidget::itemDoubleClicked, this, [this] {
        if (Button1->isEnabled())
            Application::Guard([this] { Button1Click(); });
    });
}

void TForm1::FormCreate()
{
    randomGenerator().seed(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    OpenClips();
    InitPlayback();
    std::uniform_int_distribution<int> position(0, RSMaxNum - 1);
    lbKata->setCurrentRow(position(randomGenerator()));
}

void TForm1::Button1Click()
{
    const bool buttonHadFocus = Button1->hasFocus();
    ShowCommand(*MediaPlayer1, *Button1, *Panel1, lbKata->currentRow());
    m_focusMovedTo = buttonHadFocus ? focusWidget() : nullptr;
    if (m_focusMovedTo)
        QCoreApplication::instance()->installEventFilter(this);
    returnFocusAfterShowing();
}

void TForm1::MediaPlayer1Notify()
{
    CompletionHandler(*Button1);
    returnFocusAfterShowing();
}

// Disabling the focused show button moves the focus on; when the button returns, the focus comes
// back to it, unless the user has moved it or worked in the window meanwhile (arrow keys in the
// list, say), where a jump back would take the focus from under them.
void TForm1::returnFocusAfterShowing()
{
    if (!m_focusMovedTo || !Button1->isEnabled())
        return;
    if (focusWidget() == m_focusMovedTo || focusWidget() == nullptr)
        Button1->setFocus();
    leaveFocusWhereItIs();
}

void TForm1::leaveFocusWhereItIs()
{
    m_focusMovedTo = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
}

// Watches the whole application during a showing that may give the focus back: a key goes to
// the focus widget, a click to whatever lies under the pointer.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (const auto *widget = qobject_cast<QWidget *>(watched);
            widget && widget->window() == this)
            leaveFocusWhereItIs();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::FormClose()
{
    ShutdownStep(*MediaPlayer1);
    ReleaseClips();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The program never refuses to close, and closes once.
    if (!m_closed) {
        m_closed = true;
        Application::Guard([this] { FormClose(); });
    }
    event->accept();
}
