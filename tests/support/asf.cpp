/*
 * Walks an ASF file from its first byte to its last and checks that a header, a data object and a
 * simple index follow one another without gaps. The header's file properties come first, since the
 * data object and the index are then checked against their file id, packet count and packet size.
 * Parse stops at the first mismatch and says so in the layout's error, leaving in place the fields
 * read until then, so a caller looks at error first. Object sizes are compared with the bytes left
 * before they serve as offsets.
 */
#include "asf.h"

#include <QtEndian>

namespace {

constexpr qsizetype kObjectHeader = 24; // GUID and size
constexpr qsizetype kHeaderObjectSize = 30;
constexpr qsizetype kFilePropertiesSize = 104;
constexpr qsizetype kDataObjectSize = 50;
constexpr qsizetype kSimpleIndexSize = 56;
constexpr qsizetype kIndexEntrySize = 6;

quint64 le64(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.data() + at);
}

quint32 le32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

// The object at `at` when it is a `guid` object of at least `least` bytes that ends by `end`; its
// size, or 0.
qsizetype objectAt(QByteArrayView file, qsizetype at, QByteArrayView guid, qsizetype least,
                   qsizetype end)
{
    // The length test comes first: it keeps the GUID and the size, 24 bytes together, inside the
    // file, as the callers ask for at least 30.
    if (at < 0 || end - at < least || file.sliced(at, 16) != guid)
        return 0;
    const quint64 size = le64(file, at + 16);
    // Compared as unsigned 64-bit values before the cast, so a huge size cannot turn into a
    // negative offset.
    return size >= quint64(least) && size <= quint64(end - at) ? qsizetype(size) : 0;
}

} // namespace

namespace Asf {

Layout Parse(QByteArrayView file)
{
    Layout asf;
    const qsizetype end = file.size();
    asf.headerSize = objectAt(file, 0, kHeaderObject, kHeaderObjectSize, end);
    if (asf.headerSize == 0) {
        asf.error = QStringLiteral("no header object at the start");
        return asf;
    }
    // Bytes 28 and 29 exist, as objectAt has found at least 30 bytes of header.
    if (file[28] != 1 || file[29] != 2) {
        asf.error = QStringLiteral("the header's reserved bytes are not 1 and 2");
        return asf;
    }
    // The header's objects fill it exactly; one of them is the file properties.
    const quint32 count = le32(file, 24);
    qsizetype properties = -1;
    qsizetype at = kHeaderObjectSize;
    for (quint32 i = 0; i < count; ++i) {
        if (asf.headerSize - at < kObjectHeader) {
            asf.error = QStringLiteral("the header holds %1 of its %2 objects").arg(i).arg(count);
            return asf;
        }
        const quint64 size = le64(file, at + 16);
        // A size under 24 would not cover the object's own GUID and size, and 0 would leave at
        // standing still.
        if (size < quint64(kObjectHeader) || size > quint64(asf.headerSize - at)) {
            asf.error = QStringLiteral("header object %1 runs past the header").arg(i);
            return asf;
        }
        if (file.sliced(at, 16) == kFilePropertiesObject)
            properties = at;
        at += qsizetype(size);
    }
    if (at != asf.headerSize) {
        asf.error =
            QStringLiteral("%1 bytes of the header are in no object").arg(asf.headerSize - at);
        return asf;
    }
    // At least 104 bytes, so that the reads below, the last of them bytes 96 to 99, stay in the
    // object.
    if (properties < 0 || le64(file, properties + 16) < quint64(kFilePropertiesSize)) {
        asf.error = QStringLiteral("no file properties in the header");
        return asf;
    }
    const QByteArrayView fileId = file.sliced(properties + 24, 16);
    if (le64(file, properties + 40) != quint64(end)) {
        asf.error = QStringLiteral("the file properties give %1 bytes for a file of %2")
                        .arg(le64(file, properties + 40))
                        .arg(end);
        return asf;
    }
    asf.packets = le64(file, properties + 56);
    asf.playDuration = le64(file, properties + 64);
    asf.packetSize = le32(file, properties + 92);
    if (asf.packetSize == 0 || le32(file, properties + 96) != asf.packetSize) {
        asf.error = QStringLiteral("packets of %1 to %2 bytes, not of one size")
                        .arg(asf.packetSize)
                        .arg(le32(file, properties + 96));
        return asf;
    }

    asf.dataAt = asf.headerSize;
    asf.dataSize = objectAt(file, asf.dataAt, kDataObject, kDataObjectSize, end);
    if (asf.dataSize == 0) {
        asf.error = QStringLiteral("no data object after the header");
        return asf;
    }
    if (file.sliced(asf.dataAt + 24, 16) != fileId || le64(file, asf.dataAt + 40) != asf.packets) {
        asf.error = QStringLiteral("the data object is not the file properties' one");
        return asf;
    }
    // Ten packets of 3200 bytes need a data object of 50 + 32000 = 32050 bytes.
    if (quint64(asf.dataSize) != kDataObjectSize + asf.packets * asf.packetSize) {
        asf.error = QStringLiteral("a data object of %1 bytes for %2 packets of %3")
                        .arg(asf.dataSize)
                        .arg(asf.packets)
                        .arg(asf.packetSize);
        return asf;
    }

    asf.indexAt = asf.dataAt + asf.dataSize;
    const qsizetype indexSize =
        objectAt(file, asf.indexAt, kSimpleIndexObject, kSimpleIndexSize, end);
    if (indexSize == 0) {
        asf.error = QStringLiteral("no simple index after the data");
        return asf;
    }
    if (asf.indexAt + indexSize != end) {
        asf.error = QStringLiteral("%1 bytes after the index").arg(end - asf.indexAt - indexSize);
        return asf;
    }
    if (file.sliced(asf.indexAt + 24, 16) != fileId) {
        asf.error = QStringLiteral("the index is not the file properties' one");
        return asf;
    }
    asf.indexInterval = le64(file, asf.indexAt + 40);
    const quint32 entries = le32(file, asf.indexAt + 52);
    // Three entries need 56 + 3 * 6 = 74 bytes; with this equality the loop below ends within the
    // index.
    if (indexSize != kSimpleIndexSize + qsizetype(entries) * kIndexEntrySize) {
        asf.error =
            QStringLiteral("an index of %1 bytes for %2 entries").arg(indexSize).arg(entries);
        return asf;
    }
    // An entry takes 6 bytes, of which the first 4 are the packet's number; the other 2 are not
    // read.
    for (quint32 e = 0; e < entries; ++e)
        asf.indexedPackets << le32(file, asf.indexAt + kSimpleIndexSize + e * kIndexEntrySize);
    return asf;
}

} // namespace Asf
