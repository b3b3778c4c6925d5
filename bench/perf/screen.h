#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

// The X server's own pixels: what is on the screen, whoever drew it.
namespace Perf {

class Screen
{
public:
    Screen(); // exits when DISPLAY cannot be reached
    ~Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Screen pixels (0xRRGGBB) of a rectangle, row by row; empty when it cannot be read.
    std::vector<uint32_t> pixels(int x, int y, int w, int h) const;

    // One pixel; 0xff000000 (no colour) when it cannot be read.
    uint32_t pixel(int x, int y) const;

private:
    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
};

// The whole screen as a PNG, to see what the harness sees.
int grab(const std::string &file);

} // namespace Perf
