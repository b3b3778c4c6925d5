#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Reads an ASF file's layout from its own objects, independently of FFmpeg and of the encoder.
namespace Asf {

// The object GUIDs, as stored (little-endian fields).
inline const QByteArray kHeaderObject = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
inline const QByteArray kFilePropertiesObject =
    QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365");
inline const QByteArray kDataObject = QByteArray::fromHex("3626b2758e66cf11a6d900aa0062ce6c");
inline const QByteArray kSimpleIndexObject =
    QByteArray::fromHex("90080033b1e5cf1189f400a0c90349cb");

// A file that is one ASF file and nothing else: its header object, which holds the file
// properties; its data object of fixed-size packets right after; a simple index right after
// that, ending where the file ends.
struct Layout
{
    QString error; // empty when the file is such a file; else the first thing that is not so
    qsizetype headerSize = 0;
    quint64 packets = 0;
    quint32 packetSize = 0;
    quint64 playDuration = 0; // 100-ns units, the muxer's preroll included
    qsizetype dataAt = 0;
    qsizetype dataSize = 0;
    qsizetype indexAt = 0;
    quint64 indexInterval = 0;     // 100-ns units
    QList<quint32> indexedPackets; // the packet each index entry points to
};

Layout Parse(QByteArrayView file);

} // namespace Asf
