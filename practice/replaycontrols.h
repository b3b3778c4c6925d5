#pragma once

#include <QRect>
#include <QWidget>

class QPushButton;

// The replay's buttons in the panel's free column, below the practice's text: a replay, a slow
// one, a stroke back and a stroke forward; while a replay runs, a pause button in the text's
// place. Each has its key: Space pauses and goes on, "," steps back and "." forward. It reports
// presses and shows what it is told.
class ReplayControls final : public QWidget
{
    Q_OBJECT

public:
    // A child of the practice's view, in its pixels.
    explicit ReplayControls(QWidget *view);

    QPushButton *replayButton() const { return m_replay; }
    QPushButton *slowButton() const { return m_slow; }
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *forwardButton() const { return m_forward; }

    // pausable: a replay runs or is paused; paused: it is.
    void setState(bool pausable, bool paused, bool canBack, bool canForward);

    // Where they lie, in the view's pixels: the free column from the practice's text down.
    static QRect Area();

signals:
    void replayPressed();
    void slowPressed();
    void pausePressed();
    void backPressed();
    void forwardPressed();

private:
    QPushButton *addButton(const char16_t *label, QRect place, const QKeySequence &key,
                           void (ReplayControls::*pressed)());

    QPushButton *m_replay = nullptr;
    QPushButton *m_slow = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_forward = nullptr;
};
