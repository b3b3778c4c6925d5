#include "fmain.h"

#include "afterfirstpaint.h"
#include "application.h"
#include "catalogue.h"
#include "clipresources.h"
#include "kanatable.h"
#include "katakanalist.h"
#include "mediaengine.h"
#include "mediaplayer.h"
#include "playback.h"
#include "practice.h"
#include "sheetprinting.h"
#include "windowcontrols.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <chrono>
#include <random>
#include <utility>

namespace {

// Right of the entry where the screen has room, else left of it: never over the kana the menu
// is for.
QPoint MenuBeside(const QRect &entry, const QSize &menu, const QRect &screen)
{
    const int right = entry.right() + 1;
    const int x = right + menu.width() <= screen.right() + 1 ? right : entry.left() - menu.width();
    const int y = qMax(screen.top(), qMin(entry.top(), screen.bottom() + 1 - menu.height()));
    return {x, y};
}

std::mt19937 &randomGenerator()
{
    static std::mt19937 generator;
    return generator;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    createControls();
    connectHandlers();
    Application::Guard([this] { FormCreate(); });
    AfterFirstPaint(*this, [this] { openClips(); });
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    // The player first, as it is declared first; its engine warms up on the clip the program
    // carries for it.
    MediaEngine::SetWarmUpClip(ClipResources::warmUpClip());
    MediaPlayer1 = new TMediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    const WindowControls controls = CreateWindowControls(*this);
    Button1 = controls.showButton;
    Panel1 = controls.panel;
    lbKata = controls.list;
    Label1 = controls.titleLine;
    BitBtn1 = controls.closeButton;
    m_practice = new Practice(*Panel1, this);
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
    connect(
        static_cast<TKatakanaList *>(lbKata), &TKatakanaList::menuRequested, this,
        [this](QRect entry) { Application::Guard([this, entry] { lbKataContextPopup(entry); }); });
}

void TForm1::lbKataContextPopup(QRect entry)
{
    if (!m_listMenu) {
        m_listMenu = new QMenu(this);
        m_listMenu->setObjectName(QStringLiteral("lbKataMenu"));
        m_printAction = m_listMenu->addAction(QString());
        connect(m_printAction, &QAction::triggered, this,
                [this] { Application::Guard([this] { PrintSheetClick(); }); });
        m_saveAction = m_listMenu->addAction(QString());
        connect(m_saveAction, &QAction::triggered, this,
                [this] { Application::Guard([this] { SaveSheetClick(); }); });
    }
    const QString kana(QChar(KanaRowOf(lbKata->currentRow() + 1).kana));
    m_printAction->setText(QStringLiteral("「%1」の練習シートを印刷...").arg(kana));
    m_saveAction->setText(QStringLiteral("「%1」の練習シートをPDFに保存...").arg(kana));
    const QScreen *screen = QGuiApplication::screenAt(entry.center());
    m_listMenu->popup(MenuBeside(entry, m_listMenu->sizeHint(),
                                 (screen ? screen : this->screen())->availableGeometry()));
}

void TForm1::PrintSheetClick()
{
    SheetPrinting::Print(*this, lbKata->currentRow() + 1);
}

void TForm1::SaveSheetClick()
{
    SheetPrinting::Save(*this, lbKata->currentRow() + 1);
}

void TForm1::FormCreate()
{
    randomGenerator().seed(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    InitPlayback();
    std::uniform_int_distribution<int> position(0, RSMaxNum - 1);
    lbKata->setCurrentRow(position(randomGenerator()));
}

// Looking up each of the 71 clips reads a page of it; the first paint needs none of them.
void TForm1::openClips()
{
    if (m_closed || std::exchange(m_clipsOpened, true))
        return;
    Application::Guard([] { OpenClips(); });
}

void TForm1::Button1Click()
{
    openClips();
    const bool buttonHadFocus = Button1->hasFocus();
    m_practice->showingStarted();
    m_shownClip = lbKata->currentRow() + 1;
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
    if (m_shownClip > 0 && !m_closed)
        m_practice->showingEnded(m_shownClip);
}

// Esc clears a practice to its clean sheet; otherwise it does nothing, as before.
void TForm1::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        m_practice->clear();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event);
    QWidget::keyPressEvent(event);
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
