#pragma once

#include <QString>

#include <exception>
#include <functional>

// What the program's framework does for every handler: an error that escapes it is shown in the
// standard error box and the program runs on.
namespace Application {

// The caption of the error box: the executable's file name cut before its first ".", its first
// character kept and the rest in lower case.
QString TitleFromExecutable(const QString &executablePath);
QString Title();

// The error's message, with a "." added when its last character sorts after ".".
QString ErrorBoxText(const QString &message);

// Replaces the modal box, so tests can read caption and text without a modal loop.
// An empty presenter restores the box.
using ErrorPresenter = std::function<void(const QString &caption, const QString &text)>;
void SetErrorPresenter(ErrorPresenter presenter);

// Shows the error in the standard error box.
void ShowException(std::exception_ptr error);
// Shows the error in the standard error box with a second button offering what the user may do
// instead (offer, its text); true when they chose it. A presenter is told and declines.
bool ShowErrorOffering(const QString &message, const QString &offer);

// Qt's own texts (the print and file dialogs, the boxes' buttons) in Japanese, as the window is:
// Qt's translation from the system's Qt, or from beside the program where it brings its own
// (Windows). False when neither has it.
bool LoadQtTranslation();

// Runs a handler; any exception it raises is shown, never passed on into Qt's event dispatch.
template <typename Handler> void Guard(Handler &&handler) noexcept
{
    try {
        handler();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

} // namespace Application
