/*
 * Streams through an SVG and turns each path element, at any depth, into a stroke, leaving the
 * reading of its "d" to PathData. A failure there is thrown again with the file name and line in
 * front, since the path parser knows only a position within the attribute.
 */
#include "strokefile.h"

#include "exception.h"
#include "pathdata.h"

#include <QFile>
#include <QXmlStreamReader>

QList<Stroke> StrokeFile::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));

    QList<Stroke> strokes;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"path")
            continue;
        Stroke stroke;
        stroke.id = xml.attributes().value(QLatin1StringView("id")).toString();
        const QString where = QStringLiteral("%1, line %2").arg(fileName).arg(xml.lineNumber());
        if (!xml.attributes().hasAttribute(QLatin1StringView("d")))
            throw Exception(QStringLiteral("%1: a path without \"d\"").arg(where));
        try {
            stroke.path = PathData::parse(xml.attributes().value(QLatin1StringView("d")));
        } catch (const Exception &error) {
            throw Exception(QStringLiteral("%1: %2").arg(where, error.message()));
        }
        strokes.append(stroke);
    }
    // atEnd() is also true after an XML error, so without this check a file cut short would pass
    // as a shorter list of strokes.
    if (xml.hasError())
        throw Exception(QStringLiteral("%1, line %2: %3")
                            .arg(fileName)
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
    if (strokes.isEmpty())
        throw Exception(QStringLiteral("%1 holds no stroke").arg(fileName));
    return strokes;
}
