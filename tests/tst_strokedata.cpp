// The strokes embedded in the program for drawing at run time, against the KanjiVG files the clips
// are drawn from.
#include "clipscene.h"
#include "exception.h"
#include "kanatable.h"
#include "strokedata.h"
#include "strokefile.h"

#include <QTest>

using namespace Qt::StringLiterals;

class StrokeDataTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyKanaHoldsTheStrokesOfItsFile();
    void theSceneDrawsTheSameFramesFromEitherSource();
    void aClipNumberOutsideTheTableIsRefused_data();
    void aClipNumberOutsideTheTableIsRefused();
};

void StrokeDataTest::everyKanaHoldsTheStrokesOfItsFile()
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        const QList<Stroke> file =
            StrokeFile::read(ClipScene::svgFileName(n, QStringLiteral(KANJIVG_DIR)));
        const QList<Stroke> &embedded = StrokeData::Of(n);
        QCOMPARE(embedded.size(), file.size());
        for (qsizetype s = 0; s < file.size(); ++s) {
            QCOMPARE(embedded[s].id, file[s].id);
            QVERIFY2(embedded[s].path == file[s].path, qPrintable(file[s].id));
        }
    }
}

// What a frame shows: the strokes, when each is drawn and where its number goes.
void StrokeDataTest::theSceneDrawsTheSameFramesFromEitherSource()
{
    for (const int n : {1, 6, 71}) {
        const ClipScene fromFile = ClipScene::forClip(n, QStringLiteral(KANJIVG_DIR));
        const ClipScene embedded = ClipScene::forClip(n);
        QCOMPARE(embedded.strokes().size(), fromFile.strokes().size());
        for (qsizetype s = 0; s < fromFile.strokes().size(); ++s) {
            QVERIFY(embedded.strokes()[s].path() == fromFile.strokes()[s].path());
            QCOMPARE(embedded.timeline().start(s), fromFile.timeline().start(s));
            QCOMPARE(embedded.timeline().end(s), fromFile.timeline().end(s));
            QCOMPARE(embedded.numbers()[s].text, fromFile.numbers()[s].text);
            QCOMPARE(embedded.numbers()[s].baseline, fromFile.numbers()[s].baseline);
        }
    }
}

void StrokeDataTest::aClipNumberOutsideTheTableIsRefused_data()
{
    QTest::addColumn<int>("clipNumber");
    QTest::addRow("0") << 0;
    QTest::addRow("72") << RSMaxNum + 1;
    QTest::addRow("-1") << -1;
}

void StrokeDataTest::aClipNumberOutsideTheTableIsRefused()
{
    QFETCH(int, clipNumber);
    QVERIFY_THROWS_EXCEPTION(Exception, StrokeData::Of(clipNumber));
}

QTEST_MAIN(StrokeDataTest)
#include "tst_strokedata.moc"
