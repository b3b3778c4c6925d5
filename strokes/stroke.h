#pragma once

#include <QPainterPath>
#include <QString>

// One stroke of a character as KanjiVG draws it, in its 109 x 109 box.
struct Stroke
{
    QString id;
    QPainterPath path;
};
