#pragma once

#include <QImage>
#include <QString>

// Decodes a clip file with FFmpeg, independently of the player under test.
namespace ClipDecoder {

// The frame shown at timeUs (the last frame starting at or before it), scaled to size as RGB32.
// A null image when the file cannot be decoded.
QImage FrameAt(const QString &fileName, qint64 timeUs, QSize size);

} // namespace ClipDecoder
