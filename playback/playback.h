#pragma once

#include <QString>

class QWidget;
class TMediaPlayer;

// The temporary file the next showing writes: 1 is "temp1.wmv", 2 is "temp2.wmv".
extern int FileCheck;
// 1 once a showing has been issued in this run.
extern int MPStChk;

QString TempFileName(int fileCheck);

// The state a new main window starts with.
void InitPlayback();

// The show command: writes the clip of the list's selected position to the temporary file whose
// turn it is and plays it at half its frame size from the panel's top-left corner. The button
// stays disabled until the completion notification; after a failure the error is shown and the
// button comes back at once.
void ShowCommand(TMediaPlayer &player, QWidget &button, QWidget &panel, int listPosition);

// The player's completion notification.
void CompletionHandler(QWidget &button);

// The first step of closing: stops and closes the player if it holds an open clip.
void ShutdownStep(TMediaPlayer &player);
