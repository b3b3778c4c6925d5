#include "kanatable.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/edition.h"
#include "support/tracemaker.h"

#include <QLineF>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <cmath>

using Verdict = StrokeChecker::Verdict;

namespace {

constexpr int kTracesPerStroke = 4;

QString KanaOf(int clipNumber)
{
    return QString(QChar(KanaRowOf(clipNumber).kana));
}

const StrokeChecker &CheckerOf(int clipNumber)
{
    static QMap<int, StrokeChecker> checkers;
    if (!checkers.contains(clipNumber))
        checkers.insert(clipNumber, StrokeChecker(StrokeData::Of(clipNumber)));
    return *checkers.find(clipNumber);
}

int ClipOf(char16_t kana)
{
    for (int n = 1; n <= RSMaxNum; ++n)
        if (KanaRowOf(n).kana == kana)
            return n;
    return 0;
}

QPolygonF Reversed(QPolygonF line)
{
    std::reverse(line.begin(), line.end());
    return line;
}

QPointF PointAt(const QPolygonF &line, double distance)
{
    return StrokeChecker::Resample(line, 2001)
        .value(qBound(0, int(std::round(2000 * distance / StrokeChecker::Length(line))), 2000));
}

QPointF Middle(const QPolygonF &line)
{
    return StrokeChecker::Resample(line, 3).value(1);
}

// The hook turned the other way about the stroke's own last direction.
QPolygonF WrongHook(const QPolygonF &line, const QPolygonF &withoutHook)
{
    const QPointF corner = withoutHook.last();
    const QPointF way = corner - PointAt(withoutHook, StrokeChecker::Length(withoutHook) - 4);
    QPolygonF out = withoutHook;
    for (qsizetype i = withoutHook.size(); i < line.size(); ++i) {
        // Mirrored across the line the stroke was going along.
        const QPointF p = line[i] - corner;
        const QPointF d = way / std::hypot(way.x(), way.y());
        const double along = p.x() * d.x() + p.y() * d.y();
        out.append(corner + 2 * along * d - p);
    }
    return out;
}

struct Tally
{
    int tried = 0;
    int hits = 0;
    QMap<QString, int> misses; // by kana

    void count(bool hit, int clipNumber)
    {
        ++tried;
        if (hit)
            ++hits;
        else
            ++misses[KanaOf(clipNumber)];
    }
    double share() const { return tried ? 100.0 * hits / tried : 100; }
    QString report() const
    {
        QStringList byKana;
        for (auto it = misses.cbegin(); it != misses.cend(); ++it)
            byKana << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return QStringLiteral("%1 of %2 (%3 %)%4")
            .arg(hits)
            .arg(tried)
            .arg(share(), 0, 'f', 2)
            .arg(byKana.isEmpty() ? QString() : u"; missed: "_qs + byKana.join(u", "));
    }
};

enum class Case
{
    InOrder,
    HookLeftOut,
    HookWrongWay,
    Reversed,
    LaterFirst,
    LookAlike,
    OtherKanaSamePlace
};

// Two kana of the edition whose strokes are alike but go elsewhere or the other way.
QList<std::pair<char16_t, char16_t>> LookAlikes()
{
    return TestEdition::Pick<QList<std::pair<char16_t, char16_t>>>(
        {{u'ソ', u'ン'}, {u'ン', u'ソ'}, {u'シ', u'ツ'}, {u'ツ', u'シ'}},
        {{u'く', u'へ'}, {u'へ', u'く'}, {u'い', u'り'}, {u'り', u'い'}});
}

Tally Measure(Case which)
{
    Tally tally;
    for (int n = 1; n <= RSMaxNum; ++n) {
        const StrokeChecker &checker = CheckerOf(n);
        for (qsizetype i = 0; i < checker.strokeCount(); ++i) {
            for (int k = 0; k < kTracesPerStroke; ++k) {
                TraceMaker hand(quint32(n * 1000 + i * 10 + k));
                switch (which) {
                case Case::InOrder:
                    tally.count(checker.check(hand.trace(checker.line(i)), i) == Verdict::Right, n);
                    break;
                case Case::HookLeftOut:
                    if (!checker.lineWithoutHook(i).isEmpty())
                        tally.count(checker.check(hand.trace(checker.lineWithoutHook(i)), i) ==
                                        Verdict::Right,
                                    n);
                    break;
                case Case::HookWrongWay:
                    if (!checker.lineWithoutHook(i).isEmpty())
                        tally.count(checker.check(hand.trace(WrongHook(checker.line(i),
                                                                       checker.lineWithoutHook(i))),
                                                  i) != Verdict::Right,
                                    n);
                    break;
                case Case::Reversed:
                    if (StrokeChecker::Length(checker.line(i)) > 10)
                        tally.count(checker.check(Reversed(hand.trace(checker.line(i))), i) ==
                                        Verdict::Backwards,
                                    n);
                    break;
                case Case::LaterFirst:
                    for (qsizetype j = i + 1; j < checker.strokeCount(); ++j)
                        // Where the two differ: the later one's own line is not taken for this.
                        if (!checker.matches(checker.line(j), i))
                            tally.count(checker.check(hand.trace(checker.line(j)), i) ==
                                            Verdict::OtherStroke,
                                        n);
                    break;
                case Case::OtherKanaSamePlace:
                    // The stroke of each other kana nearest to this one's middle.
                    for (int m = 1; m <= RSMaxNum; ++m) {
                        if (m == n)
                            continue;
                        const StrokeChecker &other = CheckerOf(m);
                        const QPointF middle = Middle(checker.line(i));
                        qsizetype nearest = 0;
                        double best = INFINITY;
                        for (qsizetype j = 0; j < other.strokeCount(); ++j) {
                            const double d = QLineF(middle, Middle(other.line(j))).length();
                            if (d < best) {
                                best = d;
                                nearest = j;
                            }
                        }
                        // The same stroke in another kana (カ and ガ) is this stroke.
                        if (best < 10 && !checker.matches(other.line(nearest), i) && k == 0)
                            tally.count(checker.check(hand.trace(other.line(nearest)), i) !=
                                            Verdict::Right,
                                        n);
                    }
                    break;
                case Case::LookAlike:
                    break;
                }
            }
        }
    }
    if (which == Case::LookAlike) {
        for (const auto &[kana, as] : LookAlikes()) {
            const int n = ClipOf(kana);
            const StrokeChecker &checker = CheckerOf(n);
            const StrokeChecker &other = CheckerOf(ClipOf(as));
            for (qsizetype i = 0; i < checker.strokeCount(); ++i)
                for (int k = 0; k < kTracesPerStroke; ++k) {
                    TraceMaker hand(quint32(n * 1000 + i * 10 + k));
                    tally.count(checker.check(hand.trace(other.line(i)), i) != Verdict::Right, n);
                }
        }
    }
    return tally;
}

} // namespace

// The stroke check over every kana of the edition, with traces made by a wobbling hand from the
// kana's own strokes.
class StrokeCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void qualityOverEveryKana_data();
    void qualityOverEveryKana();
    void frechetDistanceOfKnownLines_data();
    void frechetDistanceOfKnownLines();
    void everyHookIsFoundWhereAHandCannotMakeIt();
};

void StrokeCheckTest::qualityOverEveryKana_data()
{
    QTest::addColumn<Case>("which");
    QTest::addColumn<double>("goal"); // least share of hits, in per cent
    QTest::addRow("every stroke traced in order: accepted") << Case::InOrder << 99.0;
    QTest::addRow("hane left out: accepted") << Case::HookLeftOut << 99.0;
    QTest::addRow("hane the wrong way: refused") << Case::HookWrongWay << 99.0;
    QTest::addRow("reversed (longer than 10 units): backwards") << Case::Reversed << 100.0;
    QTest::addRow("a later stroke first: another stroke's") << Case::LaterFirst << 100.0;
    QTest::addRow("look-alike kana's strokes: refused") << Case::LookAlike << 100.0;
    QTest::addRow("another kana's stroke at the same place: refused")
        << Case::OtherKanaSamePlace << 95.0;
}

void StrokeCheckTest::qualityOverEveryKana()
{
    QFETCH(Case, which);
    QFETCH(double, goal);
    const Tally tally = Measure(which);
    qInfo("%s: %s", QTest::currentDataTag(), qPrintable(tally.report()));
    QVERIFY(tally.tried > 0);
    QVERIFY2(tally.share() >= goal, qPrintable(tally.report()));
}

void StrokeCheckTest::frechetDistanceOfKnownLines_data()
{
    QTest::addColumn<QPolygonF>("a");
    QTest::addColumn<QPolygonF>("b");
    QTest::addColumn<double>("distance");
    QTest::addRow("the same") << QPolygonF{{0, 0}, {10, 0}} << QPolygonF{{0, 0}, {10, 0}} << 0.0;
    QTest::addRow("parallel") << QPolygonF{{0, 0}, {10, 0}} << QPolygonF{{0, 3}, {10, 3}} << 3.0;
    // Order counts: the other way round, the ends must be walked to each other.
    QTest::addRow("reversed") << QPolygonF{{0, 0}, {10, 0}} << QPolygonF{{10, 0}, {0, 0}} << 10.0;
}

void StrokeCheckTest::frechetDistanceOfKnownLines()
{
    QFETCH(QPolygonF, a);
    QFETCH(QPolygonF, b);
    QFETCH(double, distance);
    const double d = StrokeChecker::FrechetDistance(StrokeChecker::Resample(a, 32),
                                                    StrokeChecker::Resample(b, 32));
    QVERIFY2(std::abs(d - distance) < 0.35, qPrintable(QString::number(d)));
}

// The kana whose strokes end in a hane a mouse can hardly make.
void StrokeCheckTest::everyHookIsFoundWhereAHandCannotMakeIt()
{
    const QString hooked = TestEdition::Pick(u"オ"_qs, u"いけにはほり"_qs);
    for (const QChar kana : hooked) {
        const StrokeChecker &checker = CheckerOf(ClipOf(kana.unicode()));
        bool found = false;
        for (qsizetype i = 0; i < checker.strokeCount(); ++i)
            found = found || !checker.lineWithoutHook(i).isEmpty();
        QVERIFY2(found, qPrintable(kana));
    }
}

QTEST_GUILESS_MAIN(StrokeCheckTest)
#include "tst_strokecheck.moc"
