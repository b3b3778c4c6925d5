#pragma once

#include "stroke.h"

#include <QList>

// Reads one KanjiVG SVG: its <path> elements, in file order, are the strokes in writing order.
class StrokeFile
{
public:
    // Throws Exception when the file cannot be read, is not XML, or holds a bad or no stroke.
    static QList<Stroke> read(const QString &fileName);
};
