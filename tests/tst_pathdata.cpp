// The SVG path reader and the KanjiVG file reader.
#include "exception.h"
#include "pathdata.h"
#include "strokefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The expected path, built with QPainterPath's own calls.
class Expect
{
public:
    // Every call returns the object itself, so a path reads as one chain such as Expect().M(0,
    // 0).L(10, 0). The temporary lives until the end of the full expression, long enough to be
    // converted and copied or compared.
    Expect &M(double x, double y)
    {
        path.moveTo(x, y);
        return *this;
    }
    Expect &L(double x, double y)
    {
        path.lineTo(x, y);
        return *this;
    }
    Expect &C(double x1, double y1, double x2, double y2, double x, double y)
    {
        path.cubicTo(x1, y1, x2, y2, x, y);
        return *this;
    }
    // QPainterPath stores no quadratics: quadTo() raises the curve to a cubic. Quadratic rows are
    // therefore compared as cubic elements, and describe() prints them as such.
    Expect &Q(double x1, double y1, double x, double y)
    {
        path.quadTo(x1, y1, x, y);
        return *this;
    }
    // Adds a line back to the subpath's start unless the current point is already there, so a
    // close can show up as one more L element.
    Expect &Z()
    {
        path.closeSubpath();
        return *this;
    }
    operator QPainterPath() const { return path; }

    QPainterPath path;
};

// Text for failure messages. A cubic takes three elements, printed as one C and two + entries.
// Coordinates are shown to six significant digits, so two paths that samePath() tells apart can
// still print alike.
QString describe(const QPainterPath &path)
{
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const char *kind = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : e.isCurveTo() ? "C" : "+";
        parts.append(u"%1%2,%3"_s.arg(QLatin1StringView(kind)).arg(e.x).arg(e.y));
    }
    return parts.join(u' ');
}

// Compares element by element, in order. The counts are checked first, so that an index valid in
// one path is valid in the other.
bool samePath(const QPainterPath &a, const QPainterPath &b)
{
    if (a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element x = a.elementAt(i);
        const QPainterPath::Element y = b.elementAt(i);
        // Relative commands reach their points by adding, and a sum such as 55.88 + 0.88 need not
        // be the same double as 56.76; hence a tolerance and not equality.
        if (x.type != y.type || std::abs(x.x - y.x) > 1e-9 || std::abs(x.y - y.y) > 1e-9)
            return false;
    }
    return true;
}

} // namespace

// QTest runs the private slots as tests, and a slot named with _data supplies the rows for the
// slot of the same name without it.
class PathDataTest : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refusesMalformed_data();
    void refusesMalformed();
    void readsStrokesInFileOrder();
    void refusesBadFiles_data();
    void refusesBadFiles();
};

void PathDataTest::parses_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QPainterPath>("expected");

    // The form every KanjiVG stroke takes.
    QTest::addRow("kanjivg stroke")
        << u"M55.88,17.12c0.88,1.62,1.29,3.83,0.75,6.75"_s
        << QPainterPath(Expect().M(55.88, 17.12).C(56.76, 18.74, 57.17, 20.95, 56.63, 23.87));
    // H keeps the current y and V the current x: H10 from (3, 4) ends at (10, 4), then V20 at (10,
    // 20).
    QTest::addRow("absolute lines")
        << u"M1 2 L3 4 H10 V20"_s << QPainterPath(Expect().M(1, 2).L(3, 4).L(10, 4).L(10, 20));
    QTest::addRow("relative lines")
        << u"m1 2 l3 4 h10 v-20"_s << QPainterPath(Expect().M(1, 2).L(4, 6).L(14, 6).L(14, -14));
    QTest::addRow("moveto repeats as lineto")
        << u"M0 0 10 0 10 10"_s << QPainterPath(Expect().M(0, 0).L(10, 0).L(10, 10));
    QTest::addRow("relative moveto repeats as relative lineto")
        << u"m5 5 10 0 0 10"_s << QPainterPath(Expect().M(5, 5).L(15, 5).L(15, 15));
    QTest::addRow("relative moveto after a subpath")
        << u"M10 10 L20 10 m5 5 l1 1"_s
        << QPainterPath(Expect().M(10, 10).L(20, 10).M(25, 15).L(26, 16));
    QTest::addRow("cubic repeats, each from the last end")
        << u"M0 0 c1 1 2 2 3 3 1 1 2 2 3 3"_s
        << QPainterPath(Expect().M(0, 0).C(1, 1, 2, 2, 3, 3).C(4, 4, 5, 5, 6, 6));
    // The first control point is the last one mirrored in the current point: (10, 10) about (10,
    // 0) gives (10, -10).
    QTest::addRow("smooth cubic reflects the last control point")
        << u"M0 0 C0 10 10 10 10 0 S20 -10 20 0"_s
        << QPainterPath(Expect().M(0, 0).C(0, 10, 10, 10, 10, 0).C(10, -10, 20, -10, 20, 0));
    QTest::addRow("relative smooth cubic")
        << u"m0 0 c0 10 10 10 10 0 s10 -10 10 0"_s
        << QPainterPath(Expect().M(0, 0).C(0, 10, 10, 10, 10, 0).C(10, -10, 20, -10, 20, 0));
    QTest::addRow("smooth cubic after a line starts at the current point")
        << u"M0 0 L10 0 S20 10 30 0"_s
        << QPainterPath(Expect().M(0, 0).L(10, 0).C(10, 0, 20, 10, 30, 0));
    // T mirrors the control point (5, 10) about (10, 0), giving (15, -10).
    QTest::addRow("quadratic and smooth quadratic")
        << u"M0 0 Q5 10 10 0 T20 0"_s
        << QPainterPath(Expect().M(0, 0).Q(5, 10, 10, 0).Q(15, -10, 20, 0));
    QTest::addRow("relative quadratic and smooth quadratic")
        << u"m0 0 q5 10 10 0 t10 0"_s
        << QPainterPath(Expect().M(0, 0).Q(5, 10, 10, 0).Q(15, -10, 20, 0));
    // With no quadratic before it, T takes the current point (10, 0) as its control point, not the
    // mirrored cubic one.
    QTest::addRow("smooth quadratic after a cubic does not reflect")
        << u"M0 0 C0 10 10 10 10 0 T20 0"_s
        << QPainterPath(Expect().M(0, 0).C(0, 10, 10, 10, 10, 0).Q(10, 0, 20, 0));
    QTest::addRow("close returns to the subpath start")
        << u"M10 10 l10 0 0 10 z l5 5"_s
        << QPainterPath(Expect().M(10, 10).L(20, 10).L(20, 20).Z().M(10, 10).L(15, 15));
    // A second point starts a new number, so .5.5 is 0.5 and 0.5; a minus sign does the same in
    // 1.5-2.3.
    QTest::addRow("numbers run together at signs and points")
        << u"M1.5-2.3L.5.5l-1-1"_s << QPainterPath(Expect().M(1.5, -2.3).L(0.5, 0.5).L(-0.5, -0.5));
    QTest::addRow("exponents") << u"M1e1,2E-1 L+3e+0 -4.5e1"_s
                               << QPainterPath(Expect().M(10, 0.2).L(3, -45));
    QTest::addRow("any white space, commas optional")
        << u"\n M 1 , 2\tL\r3,4 "_s << QPainterPath(Expect().M(1, 2).L(3, 4));
}

void PathDataTest::parses()
{
    QFETCH(QString, data);
    QFETCH(QPainterPath, expected);
    const QPainterPath path = PathData::parse(data);
    QVERIFY2(samePath(path, expected), qPrintable(describe(path) + u" != "_s + describe(expected)));
}

// Positions are zero-based indexes into the string. Data that ends too soon is reported at its
// length, such as 6 for "M1 2 3".
void PathDataTest::refusesMalformed_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("position");

    QTest::addRow("empty") << u"  "_s << 2;
    QTest::addRow("not starting with a moveto") << u"L1 2"_s << 1;
    QTest::addRow("odd coordinate count") << u"M1 2 3"_s << 6;
    QTest::addRow("too few for a cubic") << u"M0 0 c1 2 3 4 5"_s << 15;
    QTest::addRow("unknown letter") << u"M0 0 X1 2"_s << 5;
    QTest::addRow("arc") << u"M0 0 A5 5 0 0 1 10 10"_s << 6;
    QTest::addRow("number after close") << u"M0 0 L1 1 Z 2 2"_s << 12;
    // A number that never gets a digit is reported where it starts, here at the sign. The exponent
    // row below instead points to where the exponent's digit should be.
    QTest::addRow("lone sign") << u"M0 0 L- 1"_s << 6;
    QTest::addRow("lone point") << u"M0 0 L. 1"_s << 6;
    QTest::addRow("exponent without digits") << u"M1e 2"_s << 3;
    QTest::addRow("double comma") << u"M1,,2"_s << 3;
    QTest::addRow("comma before a command") << u"M1 2, L3 4"_s << 6;
    QTest::addRow("trailing comma") << u"M1 2,"_s << 5;
    QTest::addRow("comma after the letter") << u"M,1 2"_s << 1;
    QTest::addRow("out of range") << u"M1e999 2"_s << 1;
    // The 3 is a full-width digit, which Unicode counts as a digit but path data does not.
    QTest::addRow("non-ASCII") << u"M1 2 L３ 4"_s << 6;
}

void PathDataTest::refusesMalformed()
{
    QFETCH(QString, data);
    QFETCH(int, position);
    try {
        PathData::parse(data);
        // Reached only if the parser accepts the data; without it such a row would pass unnoticed.
        QFAIL("no error");
    } catch (const Exception &error) {
        // The colon ends the number, so an expected 1 does not match a reported 12.
        QVERIFY2(error.message().contains(u"at position %1:"_s.arg(position)),
                 qPrintable(error.message()));
    }
}

void PathDataTest::readsStrokesInFileOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Order of the file, not of the ids; paths may sit in groups.
    QFile file(dir.filePath(u"030c8.svg"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 109 109">
<g id="a"><path id="kvg:030c8-s2" d="M40,20v70"/></g>
<path id="kvg:030c8-s1" d="M45,50c10,3 20,8 25,12"/>
</svg>
)");
    // Flushes the buffered bytes, which the reader opening the file by name might otherwise not
    // find.
    file.close();

    const QList<Stroke> strokes = StrokeFile::read(file.fileName());
    // Checked before the indexing below, since a failed QCOMPARE leaves the function.
    QCOMPARE(strokes.size(), 2);
    QCOMPARE(strokes[0].id, u"kvg:030c8-s2"_s);
    QVERIFY(samePath(strokes[0].path, Expect().M(40, 20).L(40, 90)));
    QCOMPARE(strokes[1].id, u"kvg:030c8-s1"_s);
    QVERIFY(samePath(strokes[1].path, Expect().M(45, 50).C(55, 53, 65, 58, 70, 62)));
}

void PathDataTest::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    // A null array, unlike an empty one, means that no file is made at all.
    QTest::addRow("missing file") << QByteArray() << u"cannot read"_s;
    QTest::addRow("not XML") << QByteArray("<svg><path d='M1 1'></svg>") << u"line 1"_s;
    QTest::addRow("no strokes") << QByteArray("<svg><g/></svg>") << u"no stroke"_s;
    QTest::addRow("path without d")
        << QByteArray("<svg>\n<path id='s1'/></svg>") << u"line 2: a path without"_s;
    QTest::addRow("bad path data") << QByteArray("<svg>\n\n<path d='M1 1 c2'/></svg>")
                                   << u"line 3: bad path data at position"_s;
}

void PathDataTest::refusesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(u"030a2.svg"_s);
    if (!content.isNull()) {
        // The inner scope closes the file, and so flushes it, before it is read.
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    try {
        StrokeFile::read(name);
        QFAIL("no error");
    } catch (const Exception &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        // Whatever the cause, the message has to name the file as well.
        QVERIFY2(error.message().contains(name), qPrintable(error.message()));
    }
}

// QPainterPath needs no GUI application object, so the tests run without a display.
QTEST_GUILESS_MAIN(PathDataTest)
#include "tst_pathdata.moc"
