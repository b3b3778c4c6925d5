/*
 * Clicks on Enter or Return pressed without modifiers and consumes the key; other keys go to
 * QPushButton, which handles Space.
 */
#include "pushbutton.h"

#include <QKeyEvent>

TPushButton::TPushButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void TPushButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
