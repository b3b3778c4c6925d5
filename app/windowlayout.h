#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

// The main window's layout, in its client area's pixels: the window itself, the benchmark's floor
// window and the benchmark's probes all take their numbers from here.
namespace WindowLayout {

inline constexpr QSize kClientSize{643, 567};
inline constexpr QRect kShowButton{8, 52, 84, 45};
inline constexpr QRect kPanel{98, 36, 512, 360};
inline constexpr QRect kList{8, 402, 620, 147};
inline constexpr QSize kListCell{56, 19};
inline constexpr QPoint kTitleLine{189, 8};
inline constexpr QRect kCloseButton{550, 5, 75, 25};

inline constexpr int kFontPixels = 11;
inline constexpr int kListFontPixels = 16;
inline constexpr QRgb kListBase = 0xa6caf0; // sky blue

} // namespace WindowLayout
