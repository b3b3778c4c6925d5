#pragma once

#include <QPushButton>

// A push button as the program's users know it: Enter presses it while it has the focus, and it
// is never a default button of its window.
class TPushButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit TPushButton(const QString &text, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
