#pragma once

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The tests of every edition are one source, compiled once and linked once per edition with that
// edition's table, clips and strokes and its test_edition_<edition> (testedition.cpp): a test
// takes what it expects of its program's edition from that edition's expectations file
// (data/editions/<edition>.txt, in the program's resources), never from a list of editions of its
// own.
namespace TestEdition {

// The edition's name, as its option names it: katakana for sumiro-sheet --katakana.
QString Name();

// The fields after `what` on its line of the expectations file; a fact the file lacks ends the
// test program, naming it.
inline QStringList Fact(const QString &what)
{
    static const QHash<QString, QStringList> facts = [] {
        QHash<QString, QStringList> read;
        QFile file(QStringLiteral(":/edition/expected.txt"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("this test program holds no expectations file of its edition");
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            QStringList fields = line.split(u'\t');
            const QString key = fields.takeFirst();
            read.insert(key, fields);
        }
        return read;
    }();
    const auto found = facts.constFind(what);
    if (found == facts.constEnd())
        qFatal("the expectations file has no \"%s\"", qPrintable(what));
    return *found;
}

inline QString Text(const QString &what)
{
    return Fact(what).value(0);
}

// The kana at list position p (clip p + 1).
inline QString Kana(int position)
{
    return Text(QStringLiteral("kana")).mid(position, 1);
}

// The clip name of list position p, from its edition-free stem: "KA" gives KAkata, KAhira.
inline QString ClipName(const QString &stem)
{
    return stem + Text(QStringLiteral("clip name ending"));
}

// The stroke count the books give the kana at list position p.
inline int Strokes(int position)
{
    return Text(QStringLiteral("strokes")).remove(u' ').at(position).digitValue();
}

} // namespace TestEdition

// The edition's clips leave the program's resources and come back, as a plugin's do when it is
// unloaded and loaded again.
void UnloadEditionClips();
void LoadEditionClips();
