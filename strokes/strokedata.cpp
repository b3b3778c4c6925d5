#include "strokedata.h"

#include "exception.h"
#include "kanatable.h"
#include "pathdata.h"

#include <QByteArrayView>
#include <QLocale>
#include <QResource>

#include <array>
#include <mutex>
#include <optional>

namespace {

// Each number as its baseline's x and y and its box's x, y, width and height.
constexpr int kNumberFigures = 6;

// The fields after the clip number on clip clipNumber's line of a resource that holds one line a
// kana, each beginning with its clip number, all tab-separated; empty where there is none. The
// resources are stored uncompressed, so the line is found in place and only the kana asked for is
// read.
QList<QByteArray> FieldsOf(const QString &resourceName, int clipNumber)
{
    const QResource resource(resourceName);
    if (!resource.isValid())
        return {};
    const QByteArray unpacked = resource.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray()
                                    : resource.uncompressedData();
    QByteArrayView data =
        unpacked.isNull()
            ? QByteArrayView(reinterpret_cast<const char *>(resource.data()), resource.size())
            : QByteArrayView(unpacked);
    const QByteArray number = QByteArray::number(clipNumber) + '\t';
    while (!data.isEmpty()) {
        const qsizetype end = data.indexOf('\n');
        const QByteArrayView line = end < 0 ? data : data.first(end);
        data = end < 0 ? QByteArrayView() : data.sliced(end + 1);
        if (line.startsWith(number))
            return line.sliced(number.size()).toByteArray().split('\t');
    }
    return {};
}

// Each stroke as its id and its path data.
QList<Stroke> ReadStrokes(int clipNumber)
{
    const QList<QByteArray> fields = FieldsOf(QStringLiteral(":/strokes/data"), clipNumber);
    if (fields.size() % 2 != 0)
        return {};
    QList<Stroke> strokes;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        strokes.append(
            {QString::fromLatin1(fields[i]), PathData::parse(QString::fromLatin1(fields[i + 1]))});
    return strokes;
}

} // namespace

namespace StrokeData {

const QList<Stroke> &Of(int clipNumber)
{
    static std::array<std::optional<QList<Stroke>>, RSMaxNum + 1> table;
    static std::mutex reading;
    if (clipNumber < 1 || clipNumber > RSMaxNum)
        throw Exception(QStringLiteral("no stroke data for clip %1").arg(clipNumber));
    const std::lock_guard lock(reading);
    std::optional<QList<Stroke>> &strokes = table[std::size_t(clipNumber)];
    if (!strokes)
        strokes = ReadStrokes(clipNumber);
    if (strokes->isEmpty())
        throw Exception(QStringLiteral("no stroke data for clip %1").arg(clipNumber));
    return *strokes;
}

QList<NumberPlacer::Placement> NumbersOf(int clipNumber)
{
    const QList<QByteArray> fields = FieldsOf(QStringLiteral(":/strokes/numbers"), clipNumber);
    if (fields.size() % kNumberFigures != 0)
        return {};
    QList<NumberPlacer::Placement> numbers;
    for (qsizetype i = 0; i < fields.size(); i += kNumberFigures) {
        double figures[kNumberFigures];
        for (int f = 0; f < kNumberFigures; ++f) {
            bool ok = false;
            figures[f] = fields[i + f].toDouble(&ok);
            if (!ok)
                return {};
        }
        numbers.append({QString::number(numbers.size() + 1), QPointF(figures[0], figures[1]),
                        QRectF(figures[2], figures[3], figures[4], figures[5])});
    }
    return numbers;
}

QByteArray NumbersLine(int clipNumber, const QList<NumberPlacer::Placement> &numbers)
{
    QByteArray line = QByteArray::number(clipNumber);
    for (const NumberPlacer::Placement &number : numbers)
        for (const double figure : {number.baseline.x(), number.baseline.y(), number.box.x(),
                                    number.box.y(), number.box.width(), number.box.height()})
            line += '\t' + QByteArray::number(figure, 'g', QLocale::FloatingPointShortest);
    return line + '\n';
}

} // namespace StrokeData
