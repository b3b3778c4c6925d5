#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every edition the build has, for the tests of what all of them share (the programs, their
// identity, their clip tools, sumiro-sheet's options): read from the list the configure step
// writes, so that a new edition is tested with the others, never skipped.
struct BuiltEdition
{
    QString name;        // katakana, as sumiro-sheet --katakana names it
    QString program;     // sumiro
    QString desktopId;   // io.github.sumiro.Sumiro
    QString englishName; // Katakana
    QString caption;     // the window's title
};

inline QList<BuiltEdition> BuiltEditions()
{
    QFile file(QStringLiteral(SUMIRO_EDITIONS_FILE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the build's list of editions %s", SUMIRO_EDITIONS_FILE);
    QList<BuiltEdition> editions;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 5)
            editions.append({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    if (editions.isEmpty())
        qFatal("the build's list of editions %s is empty", SUMIRO_EDITIONS_FILE);
    return editions;
}
