#pragma once

#include <QImage>
#include <QSize>

class QVideoFrame;
struct SwsContext;

// Converts decoded frames straight to the display size in one pass (colour conversion and
// scaling together). QVideoFrame::toImage() would go through software OpenGL here, at seconds of
// CPU per clip.
class FrameConverter final
{
    Q_DISABLE_COPY_MOVE(FrameConverter)

public:
    FrameConverter() = default;
    ~FrameConverter();

    // A null image when the frame cannot be read.
    QImage convert(const QVideoFrame &frame, QSize target);

private:
    SwsContext *m_context = nullptr;
};
