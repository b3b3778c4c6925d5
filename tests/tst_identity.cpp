/*
 * Checks two things that give the built program its identity: the icon of each built edition and
 * the Windows manifest. The icon tests run once for each edition in a shared table, fetching its
 * desktop id and asking ApplicationIcon for the picture. The manifest test reads the XML from the
 * source tree and needs no edition.
 */
#include "applicationicon.h"
#include "support/editions.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QXmlStreamReader>

class TestIdentity : public QObject
{
    Q_OBJECT

private slots:
    void iconLinkedIn_data();
    void iconLinkedIn();
    // Qt Test finds a test's data function by adding _data to its name, so this forwarder gives
    // both icon tests the same rows.
    void iconIsTheDesign_data() { iconLinkedIn_data(); }
    void iconIsTheDesign();
    void manifestIsWellFormed();
};

void TestIdentity::iconLinkedIn_data()
{
    QTest::addColumn<QString>("desktopId");
    for (const BuiltEdition &edition : BuiltEditions())
        QTest::newRow(qPrintable(edition.name)) << edition.desktopId;
}

// A static library's resources reach the program only if their object files are linked in.
void TestIdentity::iconLinkedIn()
{
    QFETCH(QString, desktopId);
    const QIcon icon = ApplicationIcon(desktopId);
    QVERIFY(!icon.isNull());
    QVERIFY2(icon.availableSizes().contains(QSize(48, 48)), "no 48 x 48 size");
}

// Transparent margin, opaque grey border: catches a flattened or mis-rendered PNG.
void TestIdentity::iconIsTheDesign()
{
    QFETCH(QString, desktopId);
    const QImage image = ApplicationIcon(desktopId).pixmap(QSize(48, 48)).toImage();
    QCOMPARE(image.size(), QSize(48, 48));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(47, 47)), 0);
    const QRgb border = image.pixel(2, 10);
    QCOMPARE(qAlpha(border), 255);
    // Equal channels mean grey of whatever brightness: 90, 90, 90 passes and 90, 90, 91 fails.
    QVERIFY(qRed(border) == qGreen(border) && qGreen(border) == qBlue(border));
}

// Windows refuses to start a program whose embedded manifest is not well-formed XML.
void TestIdentity::manifestIsWellFormed()
{
    QFile file(QStringLiteral(SUMIRO_IDENTITY_SOURCE_DIR "/sumiro.manifest"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QXmlStreamReader xml(&file);
    QStringList levels;
    QString dpiAwareness;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("requestedExecutionLevel"))
            levels << xml.attributes().value(QLatin1String("level")).toString();
        else if (xml.name() == QLatin1String("dpiAwareness"))
            dpiAwareness = xml.readElementText();
    }
    // The loop also ends at the first parse error, so this check comes before the collected values
    // are judged.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Comparing whole lists also fails when the element is absent or occurs twice, even with the
    // right level.
    QCOMPARE(levels, QStringList{QStringLiteral("asInvoker")});
    QCOMPARE(dpiAwareness, QStringLiteral("PerMonitorV2, PerMonitor"));
}

QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
