#pragma once

#include <functional>

class QWidget;

// Runs work once the widget's first paint is on the screen (from the event loop, after that
// paint's delivery, which flushes it to the screen, has returned): for what the first paint does
// not need and must not wait for. Nothing runs if the widget goes first. Of several for the same
// widget, the one asked for last runs first.
void AfterFirstPaint(QWidget &widget, std::function<void()> work);
