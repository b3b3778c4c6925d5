#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Decodes a clip file with FFmpeg, independently of the player under test.
namespace ClipDecoder {

// What the file's container says of it, and every frame of its video in order at its own size.
// Empty fields past the first thing that could not be read.
struct Clip
{
    int streams = 0;
    unsigned int packetSize = 0;
    double seconds = 0;
    QString codec; // FFmpeg's name of the video codec
    QSize size;
    double fps = 0;
    QList<QImage> frames;
};

Clip Decode(const QString &fileName);

// The frame shown at timeUs (the last frame starting at or before it), scaled to size as RGB32.
// A null image when the file cannot be decoded.
QImage FrameAt(const QString &fileName, qint64 timeUs, QSize size);

// The file's title tag, as libavformat reads it; a null string when it cannot read the file.
QString Title(const QString &fileName);

} // namespace ClipDecoder
