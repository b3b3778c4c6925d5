#pragma once

#include <QRect>
#include <QWidget>

class Practice;
class QAction;
class QCloseEvent;
class QKeyEvent;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class TMediaPlayer;

// The main window: the katakana list, the show button, the video panel, the title line and the
// close button. Its handlers delegate to the catalogue and to playback.
class TForm1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    TMediaPlayer *MediaPlayer1 = nullptr;
    QPushButton *Button1 = nullptr;
    QFrame *Panel1 = nullptr;
    QListWidget *lbKata = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

    void Button1Click();
    void FormCreate();
    void FormClose();
    void MediaPlayer1Notify();
    void FormKeyDown(QKeyEvent *event);

    Practice &practice() const { return *m_practice; }

    // The list's menu beside the selected entry (entry, on the screen): the practice sheet of
    // its kana, printed or saved as PDF.
    void lbKataContextPopup(QRect entry);
    void PrintSheetClick();
    void SaveSheetClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    // The catalogue, opened once: after the window's first paint, or by a showing before it.
    void openClips();

    void returnFocusAfterShowing();
    void leaveFocusWhereItIs();

    QMenu *m_listMenu = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_saveAction = nullptr;
    bool m_closed = false;
    bool m_clipsOpened = false;
    Practice *m_practice = nullptr;
    int m_shownClip = 0; // the clip of the last showing, which the panel shows
    // Where the focus went when a showing started from the focused show button disabled it; null
    // once the user has pressed a key or a mouse button in the window meanwhile.
    QWidget *m_focusMovedTo = nullptr;
};
