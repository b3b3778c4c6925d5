// The timeline and the picture of all 71 clips, from the real KanjiVG files.
#include "clipscene.h"
#include "kanatable.h"
#include "support/edition.h"
#include "support/ink.h"

#include <QPainter>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kSvgDir = QStringLiteral(KANJIVG_DIR);

QImage blank()
{
    QImage image(ClipScene::kFrameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage strokeAlone(const StrokeTrace &stroke)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(Qt::black, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(stroke.path());
    return image;
}

QImage numberAlone(const ClipScene &scene, qsizetype stroke)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.paintNumber(painter, stroke);
    return image;
}

// Pixels inked in both pictures, within the rectangle.
int common(const QImage &a, const QImage &b, const QRect &within)
{
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x)
            count += qAlpha(p[x]) > 0 && qAlpha(q[x]) > 0;
    }
    return count;
}

// The inked pixels' bounds, looking only within the rectangle.
QRect inkBounds(const QImage &image, const QRect &within)
{
    QRect bounds;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x) {
            if (qAlpha(p[x]) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

void addClipRows()
{
    QTest::addColumn<int>("clip");
    for (int n = 1; n <= RSMaxNum; ++n)
        QTest::addRow("%d %s", n, KanaRowOf(n).clipName) << n;
}

} // namespace

class ClipSceneTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void timeline_data();
    void timeline();
    void onePaceForAllClips();
    void strokeCountIsTheBooks_data();
    void strokeCountIsTheBooks();
    void picture_data();
    void picture();
    void numbers_data();
    void numbers();
    void changedHoldsEveryDifference_data();
    void changedHoldsEveryDifference();

private:
    QList<ClipScene> m_scenes;
};

void ClipSceneTest::initTestCase()
{
    for (int n = 1; n <= RSMaxNum; ++n)
        m_scenes.append(ClipScene::forClip(n, kSvgDir));
}

void ClipSceneTest::timeline_data()
{
    addClipRows();
}

void ClipSceneTest::timeline()
{
    QFETCH(int, clip);
    const ClipScene &scene = m_scenes[clip - 1];
    const Timeline &timeline = scene.timeline();
    const qsizetype strokes = scene.strokes().size();
    QCOMPARE(timeline.strokeCount(), strokes);

    for (int f = 0; f < 15; ++f) {
        for (qsizetype i = 0; i < strokes; ++i) {
            if (timeline.started(i, f))
                QFAIL(qPrintable(u"stroke %1 starts at frame %2"_s.arg(i + 1).arg(f)));
        }
    }
    QVERIFY(timeline.started(0, 15));
    for (qsizetype i = 0; i < strokes; ++i) {
        QVERIFY2(timeline.finished(i, Timeline::kLastStrokeFrame), qPrintable(QString::number(i)));
        QVERIFY(timeline.end(i) - timeline.start(i) >= Timeline::kMinDuration - 1e-9);
        if (i > 0)
            QCOMPARE(timeline.start(i) - timeline.end(i - 1), Timeline::kPause);
        // Strokes follow one another: while one grows, the later ones wait.
        for (int f = 0; f < Timeline::kFrameCount; ++f) {
            const double p = timeline.progress(i, f);
            QVERIFY(p >= 0 && p <= 1);
            if (i + 1 < strokes && timeline.started(i + 1, f))
                QCOMPARE(p, 1.0);
            if (f > 0)
                QVERIFY(p >= timeline.progress(i, f - 1));
        }
    }
}

// Every stroke of every clip is drawn at the same speed, unless it is so short that it would pass
// in under the least duration.
void ClipSceneTest::onePaceForAllClips()
{
    double slowest = INFINITY;
    double fastest = 0;
    int atLeast = 0;
    for (const ClipScene &scene : std::as_const(m_scenes)) {
        for (qsizetype i = 0; i < scene.strokes().size(); ++i) {
            const double duration = scene.timeline().end(i) - scene.timeline().start(i);
            const double speed = scene.strokes()[i].length() / duration;
            if (duration <= Timeline::kMinDuration + 1e-9) {
                QVERIFY(speed <= scene.timeline().speed() + 1e-6);
                ++atLeast;
                continue;
            }
            slowest = std::min(slowest, speed);
            fastest = std::max(fastest, speed);
        }
    }
    QVERIFY(fastest > 0);
    QVERIFY2(fastest / slowest < 1 + 1e-9, qPrintable(u"%1 .. %2"_s.arg(slowest).arg(fastest)));
    QVERIFY2(atLeast > 0, "the dakuten strokes are short enough to take the least duration");
}

void ClipSceneTest::strokeCountIsTheBooks_data()
{
    addClipRows();
}

// A row drawn from another character's file, or a file KanjiVG split or joined differently from
// the books, shows in its count.
void ClipSceneTest::strokeCountIsTheBooks()
{
    QFETCH(int, clip);
    QCOMPARE(TestEdition::Text(u"strokes"_qs).remove(u' ').size(), RSMaxNum);
    QCOMPARE(m_scenes[clip - 1].strokes().size(), qsizetype(TestEdition::Strokes(clip - 1)));
}

void ClipSceneTest::picture_data()
{
    addClipRows();
}

// Nothing is inked before the first stroke; at the end every stroke is inked along its length.
void ClipSceneTest::picture()
{
    QFETCH(int, clip);
    const ClipScene &scene = m_scenes[clip - 1];

    const QPoint ink = Ink::first(scene.frame(14), ClipScene::kBox.toRect().adjusted(3, 3, -3, -3));
    QVERIFY2(ink.x() < 0, qPrintable(u"ink at %1,%2"_s.arg(ink.x()).arg(ink.y())));

    const QString missing =
        Ink::missingAlong(scene.frame(Timeline::kFrameCount - 1), scene.strokes());
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void ClipSceneTest::numbers_data()
{
    addClipRows();
}

// Each number is big enough, in the shown part of the frame, clear of its own stroke and of the
// other numbers, and here, where there is room, clear of the other strokes too.
void ClipSceneTest::numbers()
{
    QFETCH(int, clip);
    const ClipScene &scene = m_scenes[clip - 1];
    const QRect shown(0, 0, ClipScene::kShownWidth, ClipScene::kFrameSize.height());

    QList<QImage> strokes;
    QList<QImage> numbers;
    for (qsizetype i = 0; i < scene.strokes().size(); ++i) {
        strokes.append(strokeAlone(scene.strokes()[i]));
        numbers.append(numberAlone(scene, i));
    }
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString which = u"number %1"_s.arg(i + 1);
        // The number's ink, looked for well around where it was placed.
        const QRect ink = inkBounds(numbers[i], scene.numbers()[i]
                                                    .box.toAlignedRect()
                                                    .adjusted(-40, -40, 40, 40)
                                                    .intersected(numbers[i].rect()));
        QVERIFY2(ink.height() >= ClipScene::kNumberHeight, qPrintable(which));
        QVERIFY2(shown.contains(ink), qPrintable(which));
        QVERIFY2(!ink.intersects(ClipScene::kMargin.toRect()), qPrintable(which));
        for (qsizetype j = 0; j < strokes.size(); ++j) {
            QVERIFY2(common(numbers[i], strokes[j], ink) == 0,
                     qPrintable(which + u" covers stroke %1"_s.arg(j + 1)));
        }
        for (qsizetype j = 0; j < i; ++j) {
            QVERIFY2(common(numbers[i], numbers[j], ink) == 0,
                     qPrintable(which + u" covers number %1"_s.arg(j + 1)));
        }
    }
}

void ClipSceneTest::changedHoldsEveryDifference_data()
{
    QTest::addColumn<int>("clip");
    QTest::addColumn<int>("step");
    for (const int clip : {1, 6, 51, 71}) {
        QTest::addRow("clip %d, frame by frame", clip) << clip << 1;
        QTest::addRow("clip %d, a jump forward", clip) << clip << 37;
        QTest::addRow("clip %d, back", clip) << clip << -23;
    }
}

// A picture that paints only the changed area of the one before must come out as the whole next
// frame: no pixel that differs may lie outside it.
void ClipSceneTest::changedHoldsEveryDifference()
{
    QFETCH(int, clip);
    QFETCH(int, step);
    const ClipScene &scene = m_scenes[clip - 1];
    QImage before = scene.frame(step > 0 ? 0 : Timeline::kFrameCount - 1);
    for (int from = step > 0 ? 0 : Timeline::kFrameCount - 1;
         from + step >= 0 && from + step < Timeline::kFrameCount; from += step) {
        const QImage after = scene.frame(from + step);
        const QRect area = scene.changed(from, from + step).toAlignedRect();
        for (int y = 0; y < after.height(); ++y) {
            const QRgb *p = reinterpret_cast<const QRgb *>(before.constScanLine(y));
            const QRgb *q = reinterpret_cast<const QRgb *>(after.constScanLine(y));
            for (int x = 0; x < after.width(); ++x)
                if (p[x] != q[x] && !area.contains(x, y))
                    QFAIL(qPrintable(
                        u"frame %1 to %2: (%3, %4) changed outside %5, %6 %7 x %8"_s.arg(from)
                            .arg(from + step)
                            .arg(x)
                            .arg(y)
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height())));
        }
        before = after;
    }
}

QTEST_MAIN(ClipSceneTest)
#include "tst_clipscene.moc"
