// The strokes embedded in the program for drawing at run time, against the KanjiVG files the clips
// are drawn from.
#include "clipscene.h"
#include "exception.h"
#include "kanatable.h"
#include "strokedata.h"
#include "strokefile.h"

#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

// Checks the strokes and stroke numbers built into the program against the KanjiVG files. One test
// compares the stroke data kana by kana, the next compares whole scenes built from either source,
// down to their timelines and number placements. A third alters the built-in numbers and checks
// whether a scene keeps them or places its own, and the last asks for clips outside the table.
// Clip numbers run from 1 to RSMaxNum, and tests with a _data partner run once for each of its
// rows.
class StrokeDataTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyKanaHoldsTheStrokesOfItsFile();
    void theSceneDrawsTheSameFramesFromEitherSource();
    void numbersPlacedForOtherDigitsArePlacedAgain_data();
    void numbersPlacedForOtherDigitsArePlacedAgain();
    void aClipNumberOutsideTheTableIsRefused_data();
    void aClipNumberOutsideTheTableIsRefused();
};

void StrokeDataTest::everyKanaHoldsTheStrokesOfItsFile()
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        const QList<Stroke> file =
            StrokeFile::read(ClipScene::svgFileName(n, QStringLiteral(KANJIVG_DIR)));
        const QList<Stroke> &embedded = StrokeData::Of(n);
        // A failed QCOMPARE leaves the test function, so the loop below can index both lists by
        // the same s.
        QCOMPARE(embedded.size(), file.size());
        for (qsizetype s = 0; s < file.size(); ++s) {
            QCOMPARE(embedded[s].id, file[s].id);
            QVERIFY2(embedded[s].path == file[s].path, qPrintable(file[s].id));
        }
    }
}

// What a frame shows: the strokes, when each is drawn and where its number goes, the numbers
// placed when the program was built exactly where the clips' placer puts them.
void StrokeDataTest::theSceneDrawsTheSameFramesFromEitherSource()
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        const ClipScene fromFile = ClipScene::forClip(n, QStringLiteral(KANJIVG_DIR));
        const ClipScene embedded = ClipScene::forClip(n);
        QCOMPARE(embedded.strokes().size(), fromFile.strokes().size());
        const QList<NumberPlacer::Placement> builtNumbers = StrokeData::NumbersOf(n);
        QCOMPARE(builtNumbers.size(), fromFile.strokes().size());
        for (qsizetype s = 0; s < fromFile.strokes().size(); ++s) {
            QVERIFY(embedded.strokes()[s].path() == fromFile.strokes()[s].path());
            QCOMPARE(embedded.timeline().start(s), fromFile.timeline().start(s));
            QCOMPARE(embedded.timeline().end(s), fromFile.timeline().end(s));
            const NumberPlacer::Placement &built = builtNumbers[s];
            const NumberPlacer::Placement &placed = fromFile.numbers()[s];
            QCOMPARE(built.text, placed.text);
            // Compared coordinate by coordinate with ==, because QPointF and QRectF compare with a
            // tolerance and would let tiny differences through.
            QVERIFY(built.baseline.x() == placed.baseline.x() &&
                    built.baseline.y() == placed.baseline.y());
            QVERIFY(built.box.x() == placed.box.x() && built.box.y() == placed.box.y() &&
                    built.box.width() == placed.box.width() &&
                    built.box.height() == placed.box.height());
            // The scene built from the embedded data must also end up with these baselines, here
            // within QPointF's tolerance.
            QCOMPARE(embedded.numbers()[s].baseline, placed.baseline);
        }
    }
}

void StrokeDataTest::numbersPlacedForOtherDigitsArePlacedAgain_data()
{
    QTest::addColumn<QString>("change");
    // True when the scene must show the altered list itself, false when it must show what a scene
    // given no numbers places.
    QTest::addColumn<bool>("taken");
    // Moved whole, the digits' ink is still the font's: the scene takes them as they are, which
    // shows that it places nothing where they fit.
    QTest::addRow("as built") << u"none"_qs << true;
    QTest::addRow("moved whole") << u"moved"_qs << true;
    QTest::addRow("for larger digits") << u"larger"_qs << false;
    QTest::addRow("for digits further down") << u"lower"_qs << false;
    QTest::addRow("one stroke short") << u"short"_qs << false;
    QTest::addRow("misnumbered") << u"misnumbered"_qs << false;
    QTest::addRow("none") << u"empty"_qs << false;
}

void StrokeDataTest::numbersPlacedForOtherDigitsArePlacedAgain()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);
    constexpr int kClip = 6; // カ, か: more than one stroke
    QList<NumberPlacer::Placement> numbers = StrokeData::NumbersOf(kClip);
    // The misnumbered case swaps the first two texts, so one number would not do.
    QVERIFY(numbers.size() >= 2);
    for (NumberPlacer::Placement &number : numbers) {
        // Rows not named in this chain pass through the loop unchanged and are altered, if at all,
        // after it.
        if (change == u"moved") {
            number.baseline += QPointF(30, -20);
            // Box and baseline move by the same offset, so the box keeps its position relative to
            // the baseline.
            number.box.translate(30, -20);
        } else if (change == u"larger") {
            // The box grows from its top left corner while the baseline stays: a box 10 wide
            // becomes 12 wide.
            number.box.setSize(number.box.size() * 1.2);
        } else if (change == u"lower") {
            // y grows downwards, so this raises the baseline by 3 under an unmoved box, and the
            // digits then lie 3 lower relative to their baseline.
            number.baseline.ry() -= 3;
        }
    }
    if (change == u"short")
        numbers.removeLast();
    else if (change == u"misnumbered")
        std::swap(numbers[0].text, numbers[1].text);
    else if (change == u"empty")
        numbers.clear();
    const ClipScene scene(StrokeData::Of(kClip), QString::fromLatin1(KanaRowOf(kClip).reading),
                          Edition().penSpeed, ClipScene::Fonts::AnyJapanese, numbers);
    // The same scene without the numbers argument, as the reference for the rows whose numbers
    // must be refused.
    const ClipScene placed(StrokeData::Of(kClip), QString::fromLatin1(KanaRowOf(kClip).reading),
                           Edition().penSpeed, ClipScene::Fonts::AnyJapanese);
    const QList<NumberPlacer::Placement> &expected = taken ? numbers : placed.numbers();
    QCOMPARE(scene.numbers().size(), expected.size());
    for (qsizetype s = 0; s < expected.size(); ++s) {
        QCOMPARE(scene.numbers()[s].text, expected[s].text);
        QCOMPARE(scene.numbers()[s].baseline, expected[s].baseline);
        QCOMPARE(scene.numbers()[s].box, expected[s].box);
    }
}

void StrokeDataTest::aClipNumberOutsideTheTableIsRefused_data()
{
    QTest::addColumn<int>("clipNumber");
    QTest::addRow("0") << 0;
    // The row's name is fixed text, while the value follows RSMaxNum.
    QTest::addRow("72") << RSMaxNum + 1;
    QTest::addRow("-1") << -1;
}

void StrokeDataTest::aClipNumberOutsideTheTableIsRefused()
{
    QFETCH(int, clipNumber);
    // Passes only if an Exception is thrown; a normal return or another type of exception fails
    // the row.
    QVERIFY_THROWS_EXCEPTION(Exception, StrokeData::Of(clipNumber));
}

QTEST_MAIN(StrokeDataTest)
#include "tst_strokedata.moc"
