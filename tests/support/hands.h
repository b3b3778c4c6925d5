#pragma once

#include <QList>
#include <QPolygonF>
#include <QStringList>

// Hands to test the stroke check with that are not KanjiVG's own lines: other typefaces'
// skeletons (the fixture in tests/data/hands, made by tests/support/handsfixture.cpp), and
// KanjiVG's lines as a learner distorts them.
namespace Hands {

// A kana's strokes as a hand wrote them, in KanjiVG's 109-unit box, in the kana's stroke order.
using Kana = QList<QPolygonF>;

// The typefaces in the fixture, e.g. "Klee One", "BIZ UDGothic", "BIZ UDMincho", "Noto Serif CJK
// JP".
QStringList Typefaces();

// Kana `kana` written in `typeface`: its skeleton cut into the kana's strokes; empty where that
// could not be done.
Kana OfTypeface(const QString &typeface, char16_t kana);

enum class Distortion
{
    WholeKana,      // shifted up to kShift, scaled by kScaleMin..kScaleMax, rotated up to kTurn
    EachStroke,     // each stroke shifted up to kStrokeShift on its own
    Wobble,         // a smooth wobble across the line of up to kWobble
    Ends,           // each end over- or undershot by up to kEndMiss along the stroke
    RunOut,         // a brush's entry tick of kRunOut before the start
    SharpHooks,     // a hook's rounded corner drawn as a V
    PolygonCircles, // closed loops drawn as polygons; the handakuten's circle either way round
    All
};

inline constexpr double kShift = 8;
inline constexpr double kScaleMin = 0.8;
inline constexpr double kScaleMax = 1.2;
inline constexpr double kTurnDegrees = 5;
inline constexpr double kStrokeShift = 4;
inline constexpr double kWobble = 2;
inline constexpr double kEndMiss = 4;
inline constexpr double kRunOut = 3;
// A hook: a turn sharper than this within the last kHookLength units of a stroke.
inline constexpr double kHookTurnDegrees = 60;
inline constexpr double kHookLength = 14;
inline constexpr int kPolygonSidesMin = 6;
inline constexpr int kPolygonSidesMax = 10;

// The model strokes (KanjiVG's centre-lines, in the 109 box, flattened as StrokeChecker::Flatten
// does) under one distortion, or all of them together; seeded, so every run draws the same.
Kana Distorted(const Kana &model, Distortion which, quint32 seed);

// A kana written from memory: the hand placed anywhere the box allows, its size scaled by
// kAnywhereScaleMin..kAnywhereScaleMax about its own middle; seeded.
inline constexpr double kAnywhereScaleMin = 0.6;
inline constexpr double kAnywhereScaleMax = 1.2;
Kana PlacedAnywhere(const Kana &hand, quint32 seed);
// The hand scaled by `scale` and moved so that its bounds' corner `corner` (0..1 of the box each
// way) lies that far across the box, a margin of 3 units kept: a kana written small in a corner.
Kana PlacedAt(const Kana &hand, double scale, QPointF corner);

// The loops of a stroke, as Distorted's PolygonCircles finds them: the stretches [first, second]
// of `line`'s points that cross themselves, or else the shortest that turns nearly all the way
// round. A closed stroke at the kana's upper right is the handakuten's circle, drawn either way
// round.
QList<std::pair<qsizetype, qsizetype>> LoopsOf(const QPolygonF &line);
bool IsHandakutenCircle(const QPolygonF &line);

} // namespace Hands
