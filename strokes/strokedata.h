#pragma once

#include "stroke.h"

#include <QList>

// The strokes of the edition's kana, for drawing at run time: the same KanjiVG data the clips are
// drawn from, embedded when the program is built (the edition's <edition>_strokes) and read at
// the first call, not at start.
namespace StrokeData {

// Clip clipNumber's strokes (1..RSMaxNum) in writing order, in KanjiVG's 109 x 109 box. Throws
// Exception when the program holds no stroke data for it.
const QList<Stroke> &Of(int clipNumber);

} // namespace StrokeData
