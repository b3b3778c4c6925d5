#pragma once

#include <QImage>
#include <QSize>

#include <array>

class QVideoFrame;
struct SwsContext;

// Converts decoded frames straight to the display size in one pass (colour conversion and
// scaling together). QVideoFrame::toImage() would go through software OpenGL here, at seconds of
// CPU per clip. libswscale is loaded at the first use, not with the program, whose start it
// would slow down.
class FrameConverter final
{
    Q_DISABLE_COPY_MOVE(FrameConverter)

public:
    FrameConverter() = default;
    ~FrameConverter();

    // A null image when the frame cannot be read. The image's memory is reused for a later
    // frame once every copy of the image has gone.
    QImage convert(const QVideoFrame &frame, QSize target, qreal devicePixelRatio = 1.0);

    // Loads libswscale now; false when it cannot be loaded. Any thread may call it.
    static bool Load();

private:
    QImage &nextImage(QSize size, qreal devicePixelRatio);

    SwsContext *m_context = nullptr;
    // A frame on the screen, one queued for it and one being converted: rarely more.
    std::array<QImage, 3> m_images;
};
