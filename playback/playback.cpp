#include "playback.h"

#include "application.h"
#include "catalogue.h"
#include "mediaplayer.h"

#include <QWidget>

int FileCheck = 2;
int MPStChk = 0;

QString TempFileName(int fileCheck)
{
    return fileCheck == 1 ? QStringLiteral("temp1.wmv") : QStringLiteral("temp2.wmv");
}

void InitPlayback()
{
    FileCheck = 2;
    MPStChk = 0;
}

void ShowCommand(TMediaPlayer &player, QWidget &button, QWidget &panel, int listPosition)
{
    if (listPosition < 0 || listPosition >= RSMaxNum)
        return;
    MPStChk = 1;
    button.setEnabled(false);
    const int clipNumber = listPosition + 1;
    try {
        const QString fileName = TempFileName(FileCheck);
        // The player reads what this wrote, even if another copy of the program writes the same
        // name before the engine is ready.
        FileHandle written = WriteClip(clipNumber, fileName);
        player.SetFileName(fileName, std::move(written));
        player.Open();
    } catch (...) {
        // No playback started, so no completion will come to bring the button back.
        Application::ShowException(std::current_exception());
        button.setEnabled(true);
        return;
    }
    // Read as left, top, right, bottom, where right and bottom hold the width and height.
    const QRect frame = player.DisplayRect();
    const int w = frame.width() - frame.left();
    const int h = frame.height() - frame.top();
    player.SetDisplay(&panel);
    player.SetDisplayRect(QRect(0, 0, w / 2, h / 2));
    player.Play();
}

void CompletionHandler(QWidget &button)
{
    button.setEnabled(true);
    if (FileCheck == 1)
        FileCheck = 2;
    else if (FileCheck == 2)
        FileCheck = 1;
}

void ShutdownStep(TMediaPlayer &player)
{
    if (MPStChk != 1)
        return;
    if (player.IsOpen())
        player.Stop();
    player.Close();
}
