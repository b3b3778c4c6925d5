#include "kanatable.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/hands.h"

#include <QLineF>
#include <QTest>

#include <cmath>
#include <complex>
#include <numbers>

using Hands::Distortion;
using Hands::Kana;

namespace {

constexpr int kSeeds = 8;
constexpr double kSlack = 1e-6;

Kana ModelOf(int clipNumber)
{
    Kana model;
    for (const Stroke &stroke : StrokeData::Of(clipNumber))
        model.append(StrokeChecker::Flatten(stroke.path));
    return model;
}

double DistanceToLine(QPointF p, const QPolygonF &line)
{
    double nearest = QLineF(p, line.value(0)).length();
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1], d = line[i] - a;
        const double span = d.x() * d.x() + d.y() * d.y();
        const double t = span > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / span, 0.0, 1.0) : 0;
        nearest = std::min(nearest, QLineF(p, a + d * t).length());
    }
    return nearest;
}

// The furthest any point of `a` lies from the line `b`.
double FurthestFrom(const QPolygonF &a, const QPolygonF &b)
{
    double furthest = 0;
    for (QPointF p : a)
        furthest = std::max(furthest, DistanceToLine(p, b));
    return furthest;
}

// How far the line turns in all, anticlockwise on the page positive: about a full turn for a
// loop, whatever the rest of the stroke does.
double Turning(const QPolygonF &line)
{
    double turning = 0;
    for (qsizetype i = 2; i < line.size(); ++i) {
        const QPointF a = line[i - 1] - line[i - 2], b = line[i] - line[i - 1];
        turning += std::atan2(a.x() * b.y() - a.y() * b.x(), QPointF::dotProduct(a, b));
    }
    return turning;
}

QString Point(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

// What a distortion may do to a kana: an empty text when `distorted` keeps its bounds, else
// what it broke.
using Bound = QString (*)(const Kana &model, const Kana &distorted);

QString WholeKanaBound(const Kana &model, const Kana &distorted)
{
    // The similarity z -> a z + b that carries the model onto the drawing, by least squares.
    using Z = std::complex<double>;
    QList<Z> from, to;
    for (qsizetype i = 0; i < model.size(); ++i)
        for (qsizetype k = 0; k < model[i].size(); ++k) {
            from.append(Z(model[i][k].x(), model[i][k].y()));
            to.append(Z(distorted[i][k].x(), distorted[i][k].y()));
        }
    Z meanFrom = 0, meanTo = 0;
    for (qsizetype k = 0; k < from.size(); ++k) {
        meanFrom += from[k] / double(from.size());
        meanTo += to[k] / double(from.size());
    }
    Z cross = 0;
    double norm = 0;
    for (qsizetype k = 0; k < from.size(); ++k) {
        cross += (to[k] - meanTo) * std::conj(from[k] - meanFrom);
        norm += std::norm(from[k] - meanFrom);
    }
    const Z a = cross / norm, b = meanTo - a * meanFrom;
    for (qsizetype k = 0; k < from.size(); ++k)
        if (std::abs(a * from[k] + b - to[k]) > 1e-3)
            return u"not one similarity of the whole kana"_qs;
    QRectF bounds;
    for (const QPolygonF &stroke : model)
        bounds = bounds.isNull() ? stroke.boundingRect() : bounds.united(stroke.boundingRect());
    const Z centre(bounds.center().x(), bounds.center().y());
    const double turn = std::abs(std::arg(a)) * 180 / std::numbers::pi;
    if (std::abs(a) < Hands::kScaleMin - kSlack || std::abs(a) > Hands::kScaleMax + kSlack)
        return QStringLiteral("scaled by %1").arg(std::abs(a));
    if (turn > Hands::kTurnDegrees + kSlack)
        return QStringLiteral("turned by %1°").arg(turn);
    if (std::abs(a * centre + b - centre) > Hands::kShift + kSlack)
        return QStringLiteral("shifted by %1").arg(std::abs(a * centre + b - centre));
    return {};
}

QString EachStrokeBound(const Kana &model, const Kana &distorted)
{
    for (qsizetype i = 0; i < model.size(); ++i) {
        const QPointF shift = distorted[i].value(0) - model[i].value(0);
        if (std::hypot(shift.x(), shift.y()) > Hands::kStrokeShift + kSlack)
            return QStringLiteral("stroke %1 shifted by %2").arg(i + 1).arg(Point(shift));
        if (distorted[i].size() != model[i].size() ||
            FurthestFrom(distorted[i], model[i].translated(shift)) > kSlack)
            return QStringLiteral("stroke %1 not moved as a whole").arg(i + 1);
    }
    return {};
}

QString WobbleBound(const Kana &model, const Kana &distorted)
{
    for (qsizetype i = 0; i < model.size(); ++i) {
        if (FurthestFrom(distorted[i], model[i]) > Hands::kWobble + kSlack)
            return QStringLiteral("stroke %1 wanders %2 off the line")
                .arg(i + 1)
                .arg(FurthestFrom(distorted[i], model[i]));
        // No stretch of the line left out; the model's corners may be cut by the points' step.
        if (FurthestFrom(model[i], distorted[i]) > Hands::kWobble + 1)
            return QStringLiteral("stroke %1 leaves the line out").arg(i + 1);
        if (QLineF(model[i].first(), distorted[i].first()).length() > kSlack ||
            QLineF(model[i].last(), distorted[i].last()).length() > kSlack)
            return QStringLiteral("stroke %1's ends moved").arg(i + 1);
    }
    return {};
}

QString EndsBound(const Kana &model, const Kana &distorted)
{
    for (qsizetype i = 0; i < model.size(); ++i) {
        const double start = QLineF(model[i].first(), distorted[i].first()).length();
        const double end = QLineF(model[i].last(), distorted[i].last()).length();
        if (start > Hands::kEndMiss + kSlack || end > Hands::kEndMiss + kSlack)
            return QStringLiteral("stroke %1's ends missed by %2 and %3")
                .arg(i + 1)
                .arg(start)
                .arg(end);
        // Along the stroke: what is drawn lies on the line or on its ends drawn on.
        if (FurthestFrom(distorted[i].mid(1, distorted[i].size() - 2), model[i]) > kSlack)
            return QStringLiteral("stroke %1 leaves its line").arg(i + 1);
    }
    return {};
}

QString RunOutBound(const Kana &model, const Kana &distorted)
{
    for (qsizetype i = 0; i < model.size(); ++i) {
        if (distorted[i].mid(1) != model[i])
            return QStringLiteral("stroke %1 changed beyond its start").arg(i + 1);
        const double tick = QLineF(distorted[i].first(), model[i].first()).length();
        if (std::abs(tick - Hands::kRunOut) > kSlack)
            return QStringLiteral("stroke %1's run-out is %2 long").arg(i + 1).arg(tick);
    }
    return {};
}

// The hook's V: the corner's lines drawn on until they meet, never more than two units off the
// rounded corner, the ends where they were.
QString SharpHooksBound(const Kana &model, const Kana &distorted)
{
    for (qsizetype i = 0; i < model.size(); ++i) {
        if (FurthestFrom(distorted[i], model[i]) > 2 + kSlack)
            return QStringLiteral("stroke %1's corner moved %2")
                .arg(i + 1)
                .arg(FurthestFrom(distorted[i], model[i]));
        if (QLineF(model[i].first(), distorted[i].first()).length() > kSlack ||
            QLineF(model[i].last(), distorted[i].last()).length() > kSlack)
            return QStringLiteral("stroke %1's ends moved").arg(i + 1);
    }
    return {};
}

// Chords between points of the loop, none far from the round line; every loop but the
// handakuten's circle turning as it did.
QString PolygonCirclesBound(const Kana &model, const Kana &distorted)
{
    for (qsizetype i = 0; i < model.size(); ++i) {
        if (FurthestFrom(distorted[i], model[i]) > 1.5)
            return QStringLiteral("stroke %1 is %2 off its line")
                .arg(i + 1)
                .arg(FurthestFrom(distorted[i], model[i]));
        if (Hands::LoopsOf(model[i]).isEmpty() && distorted[i] != model[i])
            return QStringLiteral("stroke %1 changed, though it has no loop").arg(i + 1);
        if (!Hands::IsHandakutenCircle(model[i]) && Turning(distorted[i]) * Turning(model[i]) < 0)
            return QStringLiteral("stroke %1 turns the other way").arg(i + 1);
    }
    return {};
}

QString AllBound(const Kana &model, const Kana &distorted)
{
    for (qsizetype i = 0; i < model.size(); ++i)
        if (distorted[i].size() < 2)
            return QStringLiteral("stroke %1 lost").arg(i + 1);
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Distortion)
Q_DECLARE_METATYPE(Bound)

// The hands the stroke check is measured with: the typefaces' strokes as the fixture holds them,
// and KanjiVG's under each of a learner's distortions, over every kana of the edition.
class HandsTest : public QObject
{
    Q_OBJECT

private slots:
    void typefaceKanaAreSound_data();
    void typefaceKanaAreSound();
    void distortionKeepsItsBounds_data();
    void distortionKeepsItsBounds();
    void handakutenCircleTurnsEitherWay();
    void distortionIsSeeded();
};

void HandsTest::typefaceKanaAreSound_data()
{
    QTest::addColumn<QString>("typeface");
    QVERIFY(!Hands::Typefaces().isEmpty());
    for (const QString &typeface : Hands::Typefaces())
        QTest::addRow("%s", qPrintable(typeface)) << typeface;
}

// Each kana the fixture holds has the kana's strokes, in the box, and they are the typeface's
// own: not KanjiVG's lines again. Most of the edition's kana are there.
void HandsTest::typefaceKanaAreSound()
{
    QFETCH(QString, typeface);
    int present = 0;
    double apart = 0;
    int points = 0;
    for (int n = 1; n <= RSMaxNum; ++n) {
        const Kana kana = Hands::OfTypeface(typeface, KanaRowOf(n).kana);
        if (kana.isEmpty())
            continue;
        ++present;
        const Kana model = ModelOf(n);
        const QString where = QStringLiteral("%1 %2").arg(typeface, QChar(KanaRowOf(n).kana));
        QVERIFY2(kana.size() == model.size(), qPrintable(where));
        for (qsizetype i = 0; i < kana.size(); ++i) {
            QVERIFY2(kana[i].size() >= 2, qPrintable(where));
            for (QPointF p : kana[i]) {
                QVERIFY2(QRectF(0, 0, 109, 109).contains(p), qPrintable(where));
                apart += DistanceToLine(p, model[i]);
                ++points;
            }
        }
    }
    qInfo("%s: %d of %d kana", qPrintable(typeface), present, RSMaxNum);
    QVERIFY(present >= RSMaxNum / 2);
    QVERIFY2(apart / points > 1, qPrintable(QString::number(apart / points)));
}

void HandsTest::distortionKeepsItsBounds_data()
{
    QTest::addColumn<Distortion>("which");
    QTest::addColumn<Bound>("bound");
    QTest::addRow("whole kana") << Distortion::WholeKana << &WholeKanaBound;
    QTest::addRow("each stroke") << Distortion::EachStroke << &EachStrokeBound;
    QTest::addRow("wobble") << Distortion::Wobble << &WobbleBound;
    QTest::addRow("ends") << Distortion::Ends << &EndsBound;
    QTest::addRow("run-out") << Distortion::RunOut << &RunOutBound;
    QTest::addRow("sharp hooks") << Distortion::SharpHooks << &SharpHooksBound;
    QTest::addRow("polygon circles") << Distortion::PolygonCircles << &PolygonCirclesBound;
    QTest::addRow("all") << Distortion::All << &AllBound;
}

void HandsTest::distortionKeepsItsBounds()
{
    QFETCH(Distortion, which);
    QFETCH(Bound, bound);
    int changed = 0;
    for (int n = 1; n <= RSMaxNum; ++n) {
        const Kana model = ModelOf(n);
        for (quint32 seed = 0; seed < kSeeds; ++seed) {
            const Kana distorted = Hands::Distorted(model, which, seed);
            QCOMPARE(distorted.size(), model.size());
            const QString broken = bound(model, distorted);
            if (!broken.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1, seed %2: %3")
                                     .arg(QChar(KanaRowOf(n).kana))
                                     .arg(seed)
                                     .arg(broken)));
            if (distorted != model)
                ++changed;
        }
    }
    // Every distortion changes some kana: hooks and loops are in several of each edition.
    QVERIFY(changed > 0);
}

void HandsTest::handakutenCircleTurnsEitherWay()
{
    int circles = 0, turned = 0;
    for (int n = 1; n <= RSMaxNum; ++n) {
        const Kana model = ModelOf(n);
        for (qsizetype i = 0; i < model.size(); ++i) {
            if (!Hands::IsHandakutenCircle(model[i]))
                continue;
            ++circles;
            for (quint32 seed = 0; seed < kSeeds; ++seed) {
                const Kana drawn = Hands::Distorted(model, Distortion::PolygonCircles, seed);
                if (Turning(drawn[i]) * Turning(model[i]) < 0)
                    ++turned;
            }
        }
    }
    // ぱ ぴ ぷ ぺ ぽ and their katakana.
    QCOMPARE(circles, 5);
    QVERIFY2(turned > 0 && turned < circles * kSeeds, qPrintable(QString::number(turned)));
}

void HandsTest::distortionIsSeeded()
{
    const Kana model = ModelOf(1);
    QCOMPARE(Hands::Distorted(model, Distortion::All, 7),
             Hands::Distorted(model, Distortion::All, 7));
    QVERIFY(Hands::Distorted(model, Distortion::All, 7) !=
            Hands::Distorted(model, Distortion::All, 8));
}

QTEST_GUILESS_MAIN(HandsTest)
#include "tst_hands.moc"
