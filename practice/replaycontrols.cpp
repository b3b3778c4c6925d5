/*
 * Lays five buttons out in one column of the practice's view and turns mouse clicks and keys alike
 * into the widget's own signals. The constructor works from the top down in the view's pixels and
 * has addButton wire each button. Nothing here follows the replay: whoever listens to the signals
 * must answer with setState, or the buttons keep their last state.
 */
#include "replaycontrols.h"

#include "clipscene.h"
#include "practicepicture.h"
#include "replaytexts.h"

#include <QPushButton>
#include <QShortcut>

namespace {

constexpr int kTarget = 32; // the least height of a button, for a finger
constexpr int kGap = 6;

// A frame rectangle in the view's pixels (half the frame's).
QRect Half(const QRectF &frameRect)
{
    // Rounded outwards, so that no part is lost: 5 to 15 in the frame is 2.5 to 7.5 in the view
    // and becomes 2 to 8.
    return QRectF(frameRect.topLeft() / 2, frameRect.size() / 2).toAlignedRect();
}

} // namespace

QRect ReplayControls::Area()
{
    const QRect column = Half(ClipScene::kMargin);
    const QRect text = Half(PracticePicture::TextArea());
    return QRect(QPoint(column.left(), text.top()), column.bottomRight());
}

ReplayControls::ReplayControls(QWidget *view) : QWidget(view)
{
    setObjectName(QStringLiteral("ReplayControls"));
    const QRect area = Area();
    setGeometry(area);
    const int width = area.width();
    // An odd pixel goes into the gap: a width of 101 gives two halves of 47 with 7 between them.
    const int half = (width - kGap) / 2;
    // Below the text, whose place the pause button takes while a replay runs.
    const int below = Half(PracticePicture::TextArea()).bottom() + 1 - area.top() + kGap;
    m_pause = addButton(ReplayTexts::kPause, QRect(0, 4, width, kTarget + 4),
                        QKeySequence(Qt::Key_Space), &ReplayControls::pausePressed);
    m_replay = addButton(ReplayTexts::kReplay, QRect(0, below, width, kTarget), QKeySequence(),
                         &ReplayControls::replayPressed);
    m_slow = addButton(ReplayTexts::kSlow, QRect(0, below + kTarget + kGap, width, kTarget),
                       QKeySequence(), &ReplayControls::slowPressed);
    const int steps = below + 2 * (kTarget + kGap);
    // The last row takes what the column has left, up to 40 pixels, room for a label in two lines.
    const int stepHeight = std::min(area.height() - steps, kTarget + 8);
    m_back = addButton(ReplayTexts::kBack, QRect(0, steps, half, stepHeight),
                       QKeySequence(Qt::Key_Comma), &ReplayControls::backPressed);
    m_forward = addButton(ReplayTexts::kForward, QRect(width - half, steps, half, stepHeight),
                          QKeySequence(Qt::Key_Period), &ReplayControls::forwardPressed);
    setState(false, false, true, false);
}

QPushButton *ReplayControls::addButton(const char16_t *label, QRect place, const QKeySequence &key,
                                       void (ReplayControls::*pressed)())
{
    const QString text = QString::fromUtf16(label);
    auto *button = new QPushButton(this);
    button->setGeometry(place);
    // A narrow button writes its label in two lines, broken at its space.
    const bool narrow = button->fontMetrics().horizontalAdvance(text) > place.width() - 8;
    button->setText(narrow ? QString(text).replace(u' ', u'\n') : text);
    button->setAccessibleName(text);
    // A click leaves the keyboard focus where it was; Tab still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, this, pressed);
    if (!key.isEmpty()) {
        // The button's own shortcut would press it a tenth of a second late, animated.
        auto *shortcut = new QShortcut(key, button);
        // The key works wherever the focus is in the window, but only while its button is visible
        // and enabled: with the pause button hidden, Space does nothing here.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    return button;
}

void ReplayControls::setState(bool pausable, bool paused, bool canBack, bool canForward)
{
    m_pause->setVisible(pausable);
    // Set without addButton's line breaking: neither label has a space to break at.
    m_pause->setText(QString::fromUtf16(paused ? ReplayTexts::kGoOn : ReplayTexts::kPause));
    m_pause->setAccessibleName(m_pause->text());
    m_back->setEnabled(canBack);
    m_forward->setEnabled(canForward);
}
