/*
 * Reads pixels from the root window over an xcb connection that each Screen opens and closes for
 * itself. Every read is a round trip to the server, and pixel and grab both go through pixels, so
 * its check of the reply covers them too.
 */
#include "screen.h"

#include <QImage>
#include <QString>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Perf {

Screen::Screen()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(m_connection)) {
        std::fprintf(stderr, "cannot reach the X server (DISPLAY)\n");
        std::exit(2);
    }
    // The first screen of the setup data, which belongs to the connection and is not freed here.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_width = screen->width_in_pixels;
    m_height = screen->height_in_pixels;
}

Screen::~Screen()
{
    xcb_disconnect(m_connection);
}

std::vector<uint32_t> Screen::pixels(int x, int y, int w, int h) const
{
    const auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x),
                                      int16_t(y), uint16_t(w), uint16_t(h), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection, cookie, nullptr);
    std::vector<uint32_t> result;
    // Only four bytes per pixel are accepted: a 10 x 10 rectangle must bring 400 bytes, and
    // another size gives an empty result.
    if (reply && xcb_get_image_data_length(reply) == w * h * 4) {
        const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply));
        result.reserve(std::size_t(w * h));
        // The mask drops the unused top byte, so that colours compare as plain 0xRRGGBB.
        for (int i = 0; i < w * h; ++i)
            result.push_back(data[i] & 0xffffffu);
    }
    // xcb replies are the caller's to free; free accepts the null of a failed request.
    std::free(reply);
    return result;
}

uint32_t Screen::pixel(int x, int y) const
{
    const auto p = pixels(x, y, 1, 1);
    return p.empty() ? 0xff000000u : p[0];
}

int grab(const std::string &file)
{
    const Screen s;
    const auto p = s.pixels(0, 0, s.width(), s.height());
    QImage image(s.width(), s.height(), QImage::Format_RGB32);
    for (int y = 0; y < s.height() && !p.empty(); ++y)
        std::memcpy(image.scanLine(y), p.data() + std::size_t(y * s.width()),
                    std::size_t(s.width()) * 4);
    return image.save(QString::fromStdString(file)) ? 0 : 1;
}

} // namespace Perf
