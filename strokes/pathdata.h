#pragma once

#include <QPainterPath>
#include <QStringView>

// Reads SVG path data (the "d" attribute): absolute and relative M L H V C S Q T Z with implicit
// repetition. Arcs are refused: KanjiVG never uses them.
class PathData
{
public:
    // Throws Exception, naming the position, on anything that is not well-formed path data.
    static QPainterPath parse(QStringView data);
};
