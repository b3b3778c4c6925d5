#pragma once

#include <numbers>

// Every tolerance of the stroke check, in KanjiVG's 109-unit box (the practice box is 640 frame
// pixels, so one unit is about 5.9 frame pixels, 2.9 of the panel's). A learner's hand wanders by
// a couple of units along a stroke and misses its ends by a few more; the numbers below accept
// that and still tell apart the strokes of one kana: the ticks of シ and ツ start 25 to 27 units
// apart, the dakuten's two ticks are 11 units long, the handakuten's circle is 14 units across.

namespace CheckThresholds {

// Both strokes are resampled to this many points, evenly along their length: enough to follow
// the bends of ろ or る, few enough that a check costs microseconds.
inline constexpr int kSamples = 32;

// Start and end must lie within a share of the stroke's length of the model's, but never closer
// than kPlaceMin (a wobbling hand misses a point by about 3 units, and the pen is 4 units wide)
// nor further than kPlaceMax (well inside the 25 units between the ticks of ツ, so a stroke is
// never taken for its neighbour).
inline constexpr double kPlaceShare = 0.2;
inline constexpr double kPlaceMin = 6;
inline constexpr double kPlaceMax = 10;

// The discrete Fréchet distance between the two resampled lines: the shape, with the same bounds
// in spirit (a wobble of 2 units plus the ends' 3 stays well inside).
inline constexpr double kShapeShare = 0.2;
inline constexpr double kShapeMin = 6;
inline constexpr double kShapeMax = 10;

// The drawn length against the model's: a stroke cut to half, or one drawn through twice its
// length, is not the stroke, whatever its ends.
inline constexpr double kLengthMin = 0.5;
inline constexpr double kLengthMax = 1.8;
// A dot so short that a hand cannot give it a direction: checked by its place alone (its middle
// within kDotPlace of the model's middle), in either direction. No stroke of the 142 kana is that
// short (the shortest, the dakuten's ticks, are 11 units), so every one keeps its direction.
inline constexpr double kDotLength = 6;
inline constexpr double kDotPlace = 6;

// A hook (hane) at a stroke's end: a turn sharper than kHookTurn within the last kHookLength
// units. It may be left out, but what is drawn beyond the hook's corner must go the hook's way:
// its direction within kHookAngle of the hook's, and a line drawn without it must end in the
// stroke's own direction (within kTailAngle over its last kTailLength units), so a hook the
// wrong way is never taken for a hook left out.
inline constexpr double kHookTurn = 60 * std::numbers::pi / 180;
inline constexpr double kHookLength = 14;
inline constexpr double kHookMin = 1.5;
inline constexpr double kHookAngle = 60 * std::numbers::pi / 180;
inline constexpr double kTailLength = 4;
inline constexpr double kTailAngle = 50 * std::numbers::pi / 180;
// The corner is found on the model resampled every kHookStep units, comparing the directions
// kHookSpan units either side of each point.
inline constexpr double kHookStep = 0.5;
inline constexpr double kHookSpan = 2;

// A loop (the handakuten's circle, the loops of ぬ, め, ね) turns by more than this in all: its
// drawn line must turn the same way by at least half as much, since a circle drawn the other way
// round starts and ends at the same places.
inline constexpr double kLoopTurn = 1.5 * std::numbers::pi;

} // namespace CheckThresholds
