#include "support/editions.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The README is read on the forge, so it is written by hand: these keep it naming every edition
// of the build, so that one added by HACKING.md's recipe is not left out of it.
class TestReadme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPictureShownIsInDocs();
    void namesTheEdition_data();
    void namesTheEdition();

private:
    QString m_readme;
    QStringList m_pictures; // as the page links them: docs/window-katakana.png
};

namespace {

// A picture of one edition is named by it as one of the parts of its name between dashes
// (window-hiragana-playing.png); the others' pictures of the same kind differ only there. Empty
// for a picture of no edition.
QString KindOf(const QString &picture, const QString &edition)
{
    QStringList parts = QFileInfo(picture).completeBaseName().split(u'-');
    const qsizetype at = parts.indexOf(edition);
    if (at < 0)
        return {};
    parts[at] = QStringLiteral("<edition>");
    return parts.join(u'-');
}

} // namespace

void TestReadme::initTestCase()
{
    QFile file(QStringLiteral(SUMIRO_SOURCE_DIR "/README.md"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    m_readme = QString::fromUtf8(file.readAll());
    static const QRegularExpression link(QStringLiteral(R"(\]\((docs/[^)\s]+\.png)\))"));
    for (const QRegularExpressionMatch &match : link.globalMatch(m_readme))
        m_pictures << match.captured(1);
    QVERIFY(!m_pictures.isEmpty());
}

void TestReadme::everyPictureShownIsInDocs()
{
    for (const QString &picture : std::as_const(m_pictures))
        QVERIFY2(QFileInfo::exists(QStringLiteral(SUMIRO_SOURCE_DIR "/") + picture),
                 qPrintable(picture + QStringLiteral(" is shown but not in the tree")));
}

void TestReadme::namesTheEdition_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("first");
    const QList<BuiltEdition> editions = BuiltEditions();
    for (const BuiltEdition &edition : editions)
        QTest::newRow(qPrintable(edition.name))
            << edition.name << edition.program << edition.caption
            << (&edition == &editions.first());
}

// Its caption, its program, the option that picks it where it is not the default, and its
// picture of every kind the page shows of an edition.
void TestReadme::namesTheEdition()
{
    QFETCH(QString, edition);
    QFETCH(QString, program);
    QFETCH(QString, caption);
    QFETCH(bool, first);
    QVERIFY2(m_readme.contains(caption), qPrintable(caption));
    QVERIFY2(m_readme.contains(u'`' + program + u'`'), qPrintable(program));
    if (!first)
        QVERIFY2(m_readme.contains(QStringLiteral("--") + edition),
                 qPrintable(QStringLiteral("--") + edition));

    QSet<QString> kinds;
    QSet<QString> its;
    for (const BuiltEdition &any : BuiltEditions())
        for (const QString &picture : std::as_const(m_pictures))
            if (const QString kind = KindOf(picture, any.name); !kind.isEmpty())
                (any.name == edition ? its : kinds).insert(kind);
    QStringList missing;
    for (const QString &kind : std::as_const(kinds))
        if (!its.contains(kind))
            missing << QString(kind).replace(QStringLiteral("<edition>"), edition);
    missing.sort();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("no picture: ") + missing.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestReadme)
#include "tst_readme.moc"
