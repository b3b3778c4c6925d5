#pragma once

#include "stroketrace.h"

#include <QRect>

#include <vector>

// A stroke drawn wide, as a mask of the pixels it covers, kept as its summed-area table so that
// the ink under any rectangle is four look-ups: a number placer asks for thousands of them.
class StrokeMask
{
public:
    enum class Edge
    {
        Hard,     // a pixel the pen only grazes stays out, as in the clips' frames
        Smoothed, // any pixel the pen touches counts, as on paper
    };

    // The stroke drawn width wide, kept only within limits where limits is not empty.
    StrokeMask(const StrokeTrace &stroke, double width, Edge edge, const QRect &limits = {});

    // Inked pixels inside the rectangle.
    int inkIn(const QRect &rect) const;

private:
    int &at(int x, int y) { return m_sums[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }
    int at(int x, int y) const
    {
        return m_sums[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
    }

    QRect m_bounds;
    int m_width = 1;
    std::vector<int> m_sums;
};
