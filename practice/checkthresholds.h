#pragma once

#include <numbers>

// Every tolerance of the stroke check, in KanjiVG's 109-unit box (the practice box is 640 frame
// pixels, so one unit is about 5.9 frame pixels, 2.9 of the panel's). A learner's hand places a
// kana up to 8 units off and a fifth larger or smaller, each stroke a few units more off on its
// own, wanders by a couple of units along a stroke, over- and undershoots its ends, and a
// typeface's strokes run out to the brush's tips. The bounds below take all that; what keeps
// strokes apart (the ticks of シ and ツ start 25 to 27 units apart, the dakuten's two ticks are 11
// units long, side by side, the handakuten's circle is 14 units across) is the comparison with the
// kana's other strokes and with the stroke reversed, not the bounds.

namespace CheckThresholds {

inline constexpr double kDegree = std::numbers::pi / 180;

// Both lines are resampled to this many points, evenly along their length: enough to follow
// the bends of ろ or る, few enough that a check costs microseconds.
inline constexpr int kSamples = 32;

// The learner's frame, a least-squares fit drawn towards the box's own by priors as wide as a
// learner's placing varies: the kana shifted by 8 units, a fifth larger or smaller, turned by 5°
// and more. A stroke counts as one observation as sure as kFrameStrokeSpread: each stroke lies a
// few units off on its own, so the first stroke moves the frame most of the way, not all.
inline constexpr double kFrameShiftSpread = 8;
inline constexpr double kFrameSizeSpread = 0.2;
inline constexpr double kFrameTurnSpread = 6 * kDegree;
inline constexpr double kFrameStrokeSpread = 3;
// How closely a traced stroke must lie is learned from the strokes before it: each accepted
// stroke's offset from where the frame before it put its model, against kFrameStrokeSpread
// (a hand's usual), the usual counting as kPlacingPrior strokes. A learner whose strokes lie
// within a unit or two of the model's is held to as little as kPlacingTightest of the place
// bound, so that another kana's stroke of the same kind 5 to 9 units off is refused more often;
// one whose strokes scatter as a typeface's do keeps all of it.
inline constexpr double kPlacingPrior = 1;
inline constexpr double kPlacingTightest = 0.5;

// A kana written from memory lies anywhere in the box at the sizes a hand makes there, from
// kAnywhereSizeMin to kAnywhereSizeMax of the model's. Its first stroke is compared at the model's
// size, the drawn line taken to its model's place and grown or shrunk to its size within that
// range, and further by kAnywhereSizeSlack (one stroke of a hand's kana is that much longer or
// shorter than the rest); it is out of place where its kana, at the least size, would not fit in
// the box, give or take kPlace (a stroke's own misplacing).
inline constexpr double kAnywhereSizeMin = 0.6;
inline constexpr double kAnywhereSizeMax = 1.2;
inline constexpr double kAnywhereSizeSlack = 1.15;
// Its frame's priors only keep the fit defined before the strokes say more: a shift of a quarter
// of the box, a size three times as unsure as it can be (a tighter prior draws a kana written at
// 60 % towards the box's own size, and its far strokes, the dakuten's, several units off). Each
// stroke counts as sure as kAnywhereStrokeSpread: a stroke written without the model lies further
// off on its own than a traced one, and the place bound widens by as much.
inline constexpr double kAnywhereShiftSpread = 27;
inline constexpr double kAnywhereSizeSpread = 3;
inline constexpr double kAnywhereStrokeSpread = 4;
// Over the strokes after the first, each is compared at its model's size within this many times
// the spread of the frame's size: one or two strokes leave it unsure by a tenth or more.
inline constexpr double kAnywhereSizeFreedom = 2;
// Its length may fall short of the length bound by as many times the spread of the frame's size:
// the size comes from the strokes before, and a typeface's long horizontals (き, さ) or a hand's
// run-outs make it larger than the rest of the kana. One spread, not kAnywhereSizeFreedom: at
// two, a short vertical (エ's, ヲ's) is taken for a long one (オ's, テ's) of a kana of as many
// strokes. Never longer: a line drawn through twice its stroke is not the stroke.
inline constexpr double kAnywhereLengthFreedom = 1;

// The drawn line's centre (the mean of its resampled points) within kPlace of the model's, in
// the learner's frame, and further by as much as the frame may be off there (its fit's spread):
// 11 to 15 more before any stroke (the kana's shift and size not yet known), a few more for a
// stroke far from those accepted so far, none once the frame is sure.
inline constexpr double kPlace = 8;
// The first stroke's shape is compared at the model's size, the drawn line grown or shrunk by
// up to this factor: the kana's own size is not yet known.
inline constexpr double kFirstSize = 1.3;
// Once the first stroke from memory is in, the frame's priors are its own: the kana's size as
// the stroke's length against its model's (within kAnywhereSizeMin..kAnywhereSizeMax), and its
// shift where the stroke lies at that size, so that neither is drawn towards the box's own (the
// shift's pull to the middle made a kana written small at the foot of the box larger, and the
// long stroke of シ too short for its frame). One stroke tells the size to within a third (a
// typeface's strokes run that much longer or shorter than KanjiVG's), and so the shift to within a
// third of the way from the stroke to the kana's far side, twice over. Tighter, the dakuten's ticks
// land where a wrong size puts them.
inline constexpr double kAnywhereFirstSizeSpread = 0.3;
inline constexpr double kAnywhereFirstShiftSpread = 30;

// The shape: the mean distance of the two lines, each about its own centre, within a share of
// the stroke's length, never less than kShapeMin (a wobble of 2 units and ends missed by 4) nor
// more than kShapeMax (a straight line where a stroke bends, or another kana's stroke, is further).
inline constexpr double kShapeShare = 0.1;
inline constexpr double kShapeMin = 4;
inline constexpr double kShapeMax = 4.5;

// The drawn length against the model's: a stroke cut to half, or one drawn through twice its
// length, is not the stroke, whatever its ends. A hand's ends are missed by so many units, not by
// a share: a long stroke may be no shorter than kLengthNear of its length less kLengthSlack (its
// two ends undershot by 4, the frame's size a little off), while a short one (the dakuten's ticks,
// 11 units) may run kLengthSlack longer (each end overshot by 4 and a run-out of 3).
inline constexpr double kLengthMin = 0.5;
inline constexpr double kLengthMax = 1.8;
inline constexpr double kLengthNear = 0.85;
inline constexpr double kLengthSlack = 12;
// A traced first stroke is measured before the kana's size is known: a short one may run this
// much longer than its model (シ's and ミ's ticks, 12 units in KanjiVG, run 26 to 29 in a kana
// written to fill the box). In proportion it keeps kLengthMax: a long stroke drawn longer still,
// or a straight line across the box, is not the stroke, and another kana's stroke at that place
// is not taken more often.
inline constexpr double kFirstLengthSlack = 17;

// The course, from the line's first third to its last, within kCourseAngle of the model's, where
// the model's course is at least kCourseShare of its length (not in a loop or a turn back).
inline constexpr double kCourseShare = 0.3;
inline constexpr double kCourseAngle = 60 * kDegree;

// The nearest other stroke of the kana must be further than the due stroke less this (a mean
// distance, units): a dakuten's tick placed 4 units off on its own comes that near to its
// neighbour, while a later stroke written first (or a stroke reversed) is much further. A first
// stroke from memory is compared with each stroke at that stroke's size, its place left to the
// learner: against a shorter rival, the margin shrinks with the rival's length, as the distances
// to it do.
inline constexpr double kRivalMargin = 2;

// A traced stroke that passes the bounds above and beats the kana's other strokes is looked at
// once more, for what another kana's stroke of the same kind at that place shows (the first
// horizontal of テ where that of オ is due): its place across its course, once a stroke is in the
// frame. A straight stroke (its course at least kAcrossStraight of its length, a straight line's
// being 0.71) lies off across its course only by its own misplacing (up to 4 units) and by as
// much as the frame may be off: within kAcrossPlace and the frame's spread there, held to the
// learner's placing as kPlace is. Its ends, over- and undershot, move it along its course, where
// kPlace alone bounds it; another kana's stroke of that kind lies 5 to 9 units off, across it as
// often as along.
inline constexpr double kAcrossPlace = 5;
inline constexpr double kAcrossStraight = 0.7;

// A traced stroke's parts, each against the part of its model it is paired with, for what a
// stroke of another kana at that place shows: a hook where this stroke has none (ヤ's first
// stroke for ホ's horizontal, turning back sharply over its worst kHookPart units; ボ's vertical
// for ト's, its short hook and the line bending into it over its last kBendPart). Both lines are
// resampled every kPartStep units, the direction at each point taken over kPartChord units (a
// hand's wobble turns a unit's step, not a chord), and the two walked together by dynamic time
// warping of their directions, the model's end left open over kHookLength units (its hane may be
// left out). Over its worst kHookPart units the drawn line may turn from its model's way by no
// more than kHookPartAngle on average: of the tests' right strokes (the typefaces', the
// distortions'), a typeface's brush tip at a stroke's end comes nearest, at about 105° (BIZ
// UDMincho's ヒ, 9 units turning back). On a stroke at least kBendPartShare times kBendPart units
// long, over its worst kBendPart units, by no more than kBendPartAngle: those right strokes come
// to about 33°. A shorter stroke is held to its course alone (kCourseAngle), its worst kBendPart
// units being most of it. From memory a kana written small is compared at its model's size, a
// brush's tip grown with it: these bounds hold for a traced stroke.
inline constexpr double kPartStep = 1;
inline constexpr double kPartChord = 6;
inline constexpr double kHookPart = 12;
inline constexpr double kHookPartAngle = 110 * kDegree;
inline constexpr double kBendPart = 30;
inline constexpr double kBendPartShare = 1.5;
inline constexpr double kBendPartAngle = 40 * kDegree;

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
inline constexpr double kHookTurn = 60 * kDegree;
inline constexpr double kHookLength = 14;
inline constexpr double kHookMin = 1.5;
inline constexpr double kHookAngle = 45 * kDegree;
inline constexpr double kTailLength = 4;
inline constexpr double kTailAngle = 50 * kDegree;
// A hook left out makes the line bend less the hook's way (its bend from the first third to the
// last, as the body's without the hook); it may bend the other way by no more than this further
// than the body does: a hand's wobble or a typeface's rounder body stays within it, while a line
// that turns back against the hook (ふ's third stroke, down and up again, for its first) goes
// beyond it.
inline constexpr double kHookLeftOutBend = 45 * kDegree;
// The corner is found on the model resampled every kHookStep units, comparing the directions
// kHookSpan units either side of each point.
inline constexpr double kHookStep = 0.5;
inline constexpr double kHookSpan = 2;

// A loop (the loops of ぬ, め, ね, の) turns by more than this in all: its drawn line must turn the
// same way by at least half as much, since a loop drawn the other way round starts and ends at
// the same places.
inline constexpr double kLoopTurn = 1.5 * std::numbers::pi;

// The handakuten's circle: a model stroke that turns by more than kLoopTurn and ends within
// kCircleModelGap of its length of its start. People write it either way round, from anywhere on
// it: it is checked by its centre (within the place bounds), its size (the mean radius within
// kCircleSizeMin..kCircleSizeMax of the model's) and that it closes (its ends within kCircleGap
// of the model's diameter, and it goes round its centre by kCircleTurn at least).
inline constexpr double kCircleModelGap = 0.2;
inline constexpr double kCircleSizeMin = 0.6;
inline constexpr double kCircleSizeMax = 1.7;
inline constexpr double kCircleGap = 0.75;
inline constexpr double kCircleTurn = 1.5 * std::numbers::pi;

} // namespace CheckThresholds
