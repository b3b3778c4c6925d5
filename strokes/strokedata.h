#pragma once

#include "numberplacer.h"
#include "stroke.h"

#include <QByteArray>
#include <QList>

// The strokes of the edition's kana, for drawing at run time: the same KanjiVG data the clips are
// drawn from, embedded when the program is built (the edition's <edition>_strokes), each kana's
// read at its first call, not at start.
namespace StrokeData {

// Clip clipNumber's strokes (1..RSMaxNum) in writing order, in KanjiVG's 109 x 109 box. Throws
// Exception when the program holds no stroke data for it.
const QList<Stroke> &Of(int clipNumber);

// Where clip clipNumber's stroke numbers go in its frames, placed at build time as the clips place
// them (the edition's <edition>_strokes holds them beside the strokes); empty where the program
// holds none (a cross build, which cannot run the tool that places them).
QList<NumberPlacer::Placement> NumbersOf(int clipNumber);
// That kana's line of the numbers as the build writes them: its clip number, then each number's
// baseline and box (x y, x y width height), tab-separated, each figure exact.
QByteArray NumbersLine(int clipNumber, const QList<NumberPlacer::Placement> &numbers);

} // namespace StrokeData
