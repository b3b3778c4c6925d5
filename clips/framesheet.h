#pragma once

#include <QImage>

class ClipScene;

// A contact sheet of a clip for review: a half-size frame every half second, and the last frame,
// each under its time.
class FrameSheet
{
public:
    static QImage render(const ClipScene &scene);
};
