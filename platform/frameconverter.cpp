/*
 * Scales and recolours a video frame into a 32-bit QImage in one libswscale pass. convert()
 * translates the pixel format, maps the frame, has the scaler write into one of three kept images
 * and returns a copy that shares its memory; without a matching format or the library it goes
 * through QVideoFrame::toImage(). The scaler context and the images carry over between calls, so
 * calls on one converter must not overlap; TMediaPlayer makes them under a mutex.
 */
#include "frameconverter.h"

#include <QVideoFrame>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The three functions used, from the libswscale the program was built against.
struct Swscale
{
    // decltype does not evaluate its operand, so these take their types from the header without
    // making the program link to libswscale.
    decltype(&sws_getCachedContext) getCachedContext = nullptr;
    decltype(&sws_scale) scale = nullptr;
    decltype(&sws_freeContext) freeContext = nullptr;
};

template <typename Function> void resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const Swscale *swscale()
{
    // Initialised once, with other threads waiting meanwhile; a failed load is remembered too and
    // not tried again. The library is never closed, so the pointers stay good.
    static const Swscale functions = [] {
        Swscale f;
        const std::string name = "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR);
        if (void *library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            resolve(library, "sws_getCachedContext", f.getCachedContext);
            resolve(library, "sws_scale", f.scale);
            resolve(library, "sws_freeContext", f.freeContext);
        }
        return f;
    }();
    return functions.getCachedContext && functions.scale && functions.freeContext ? &functions
                                                                                  : nullptr;
}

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
    if (m_context)
        swscale()->freeContext(m_context);
}

bool FrameConverter::Load()
{
    return swscale() != nullptr;
}

QImage &FrameConverter::nextImage(QSize size, qreal devicePixelRatio)
{
    for (QImage &image : m_images) {
        // isDetached() is true once the slot holds the only reference, so no picture handed out
        // earlier is overwritten.
        if (image.size() == size && image.devicePixelRatio() == devicePixelRatio &&
            image.isDetached())
            return image;
    }
    // All still in use (or of another size): the oldest slot takes a new one.
    std::rotate(m_images.begin(), m_images.begin() + 1, m_images.end());
    // With A, B and C all in use the order is now B, C, A, and A's place is refilled; holders of A
    // keep its pixels alive.
    QImage &image = m_images.back();
    image = QImage(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage FrameConverter::convert(const QVideoFrame &frame, QSize target, qreal devicePixelRatio)
{
    if (!frame.isValid() || target.isEmpty())
        return {};
    const Source source = sourceFormat(frame.pixelFormat());
    const Swscale *sws = swscale();
    if (source.format == AV_PIX_FMT_NONE || !sws) {
        // Formats the clips never decode to; slow, but still a picture.
        QImage image =
            frame.toImage().scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(devicePixelRatio);
        return image;
    }

    // map() is not const, so it is called on a copy, which shares the frame's data.
    QVideoFrame mapped(frame);
    if (!mapped.map(QVideoFrame::ReadOnly))
        return {};

    const QSize size = mapped.size();
    // Returns the old context when sizes and formats are unchanged, otherwise frees it and makes
    // another, so the result must replace m_context even when null.
    m_context = sws->getCachedContext(m_context, size.width(), size.height(), source.format,
                                      target.width(), target.height(), AV_PIX_FMT_BGRA, SWS_AREA,
                                      nullptr, nullptr, nullptr);
    QImage image;
    if (m_context) {
        std::array<const uint8_t *, 4> planes{};
        std::array<int, 4> strides{};
        for (int i = 0; i < mapped.planeCount() && i < 4; ++i) {
            planes[static_cast<std::size_t>(i)] = mapped.bits(i);
            strides[static_cast<std::size_t>(i)] = mapped.bytesPerLine(i);
        }
        // YUV420P wants U in plane 1 and V in plane 2; the strides move with their planes.
        if (source.swapChroma) {
            std::swap(planes[1], planes[2]);
            std::swap(strides[1], strides[2]);
        }
        // BGRA in memory is QImage's RGB32 on little-endian machines, with alpha set to 255.
        // Only this converter holds the slot, so writing to it copies nothing.
        QImage &slot = nextImage(target, devicePixelRatio);
        uint8_t *destination[4] = {slot.bits(), nullptr, nullptr, nullptr};
        const int destinationStride[4] = {static_cast<int>(slot.bytesPerLine()), 0, 0, 0};
        sws->scale(m_context, planes.data(), strides.data(), 0, size.height(), destination,
                   destinationStride);
        // Shares the pixels, which keeps nextImage() off this slot until the caller's last copy
        // has gone.
        image = slot;
    }
    // Only now, as planes points into the mapped memory; a failed context comes through here too.
    mapped.unmap();
    return image;
}
