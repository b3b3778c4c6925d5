#pragma once

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The main window's look: its caption, frame, size, font and colours, and its five visible
// controls in their places, texts and focus order, centred on the desktop. Nothing behind them:
// the main window gives them their handlers, and the benchmark's floor shows them bare.
struct WindowControls
{
    QPushButton *showButton = nullptr;
    QFrame *panel = nullptr;
    QListWidget *list = nullptr;
    QLabel *titleLine = nullptr;
    QPushButton *closeButton = nullptr;
};

WindowControls CreateWindowControls(QWidget &window);
