#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class TForm1;

// The real main window, shown, in a scratch working directory of its own, with the error boxes it
// raises collected instead of shown: a test's init() starts it and its cleanup() finishes it.
struct WindowFixture
{
    static constexpr int kPlayTimeoutMs = 15000;

    // Fails the test when the window cannot be had.
    void start();
    // Waits until the showing that plays has ended, failing the test after kPlayTimeoutMs.
    void waitForCompletion();
    // Closes the window as the user does and fails the test on any error box left unread.
    void finish();

    std::optional<QTemporaryDir> dir;
    std::unique_ptr<TForm1> form;
    QStringList errors; // caption, text, caption, text, ...
};
