#include "frameconverter.h"

#include <QVideoFrame>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <utility>

namespace {

struct Source
{
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool swapChroma = false; // YV12 stores V before U
};

Source sourceFormat(QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    case F::Format_YUV420P:
        return {AV_PIX_FMT_YUV420P};
    case F::Format_YV12:
        return {AV_PIX_FMT_YUV420P, true};
    case F::Format_YUV422P:
        return {AV_PIX_FMT_YUV422P};
    case F::Format_NV12:
        return {AV_PIX_FMT_NV12};
    case F::Format_NV21:
        return {AV_PIX_FMT_NV21};
    case F::Format_UYVY:
        return {AV_PIX_FMT_UYVY422};
    case F::Format_YUYV:
        return {AV_PIX_FMT_YUYV422};
    case F::Format_Y8:
        return {AV_PIX_FMT_GRAY8};
    case F::Format_ARGB8888:
    case F::Format_ARGB8888_Premultiplied:
        return {AV_PIX_FMT_ARGB};
    case F::Format_XRGB8888:
        return {AV_PIX_FMT_0RGB};
    case F::Format_BGRA8888:
    case F::Format_BGRA8888_Premultiplied:
        return {AV_PIX_FMT_BGRA};
    case F::Format_BGRX8888:
        return {AV_PIX_FMT_BGR0};
    case F::Format_ABGR8888:
        return {AV_PIX_FMT_ABGR};
    case F::Format_XBGR8888:
        return {AV_PIX_FMT_0BGR};
    case F::Format_RGBA8888:
        return {AV_PIX_FMT_RGBA};
    case F::Format_RGBX8888:
        return {AV_PIX_FMT_RGB0};
    default:
        return {};
    }
}

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_context);
}

QImage FrameConverter::convert(const QVideoFrame &frame, QSize target)
{
    if (!frame.isValid() || target.isEmpty())
        return {};
    const Source source = sourceFormat(frame.pixelFormat());
    if (source.format == AV_PIX_FMT_NONE) {
        // Formats the clips never decode to; slow, but still a picture.
        return frame.toImage().scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QVideoFrame mapped(frame);
    if (!mapped.map(QVideoFrame::ReadOnly))
        return {};

    const QSize size = mapped.size();
    m_context =
        sws_getCachedContext(m_context, size.width(), size.height(), source.format, target.width(),
                             target.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    QImage image;
    if (m_context) {
        std::array<const uint8_t *, 4> planes{};
        std::array<int, 4> strides{};
        for (int i = 0; i < mapped.planeCount() && i < 4; ++i) {
            planes[static_cast<std::size_t>(i)] = mapped.bits(i);
            strides[static_cast<std::size_t>(i)] = mapped.bytesPerLine(i);
        }
        if (source.swapChroma) {
            std::swap(planes[1], planes[2]);
            std::swap(strides[1], strides[2]);
        }
        // BGRA in memory is QImage's RGB32 on little-endian machines, with alpha set to 255.
        image = QImage(target, QImage::Format_RGB32);
        uint8_t *destination[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int destinationStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(m_context, planes.data(), strides.data(), 0, size.height(), destination,
                  destinationStride);
    }
    mapped.unmap();
    return image;
}
