#include "strokedata.h"

#include "exception.h"
#include "kanatable.h"
#include "pathdata.h"

#include <QFile>

#include <array>
#include <mutex>

namespace {

using Table = std::array<QList<Stroke>, RSMaxNum + 1>;

// One line a kana: its clip number, then each stroke as id and path data, all tab-separated.
Table readTable()
{
    Table table;
    QFile file(QStringLiteral(":/strokes/data"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        bool ok = false;
        const int clipNumber = fields.value(0).toInt(&ok);
        if (!ok || clipNumber < 1 || clipNumber > RSMaxNum || fields.size() % 2 != 1)
            continue;
        QList<Stroke> &strokes = table[std::size_t(clipNumber)];
        for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
            const QString data = QString::fromLatin1(fields[i + 1]);
            strokes.append({QString::fromLatin1(fields[i]), PathData::parse(data)});
        }
    }
    return table;
}

} // namespace

namespace StrokeData {

const QList<Stroke> &Of(int clipNumber)
{
    static Table table;
    static std::once_flag read;
    std::call_once(read, [] { table = readTable(); });
    if (clipNumber < 1 || clipNumber > RSMaxNum || table[std::size_t(clipNumber)].isEmpty())
        throw Exception(QStringLiteral("no stroke data for clip %1").arg(clipNumber));
    return table[std::size_t(clipNumber)];
}

} // namespace StrokeData
