#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// One showing in the real main window, as seen from its main thread.
namespace Perf {

constexpr double kLateMs = 20; // a frame painted later than this after its due time is late

struct Showing
{
    struct Paint
    {
        double ms;        // since the click
        qint64 frameTime; // µs of clip time
    };
    std::vector<Paint> paints;
    std::optional<double> notifiedMs; // the completion's handling
};

struct ShowingFigures
{
    double firstFrameMs = -1; // click to the first paint
    int distinctFrames = 0;
    // From frame 0's paint on; none when frame 0 was never painted.
    std::optional<double> worstLatenessMs;
    int lateFrames = 0;
    std::optional<double> onScreenSeconds;
};

ShowingFigures figures(const Showing &showing);

// As "name: value" lines, which the all mode reads back.
void printFigures(const ShowingFigures &f, bool firstShowing);

} // namespace Perf
