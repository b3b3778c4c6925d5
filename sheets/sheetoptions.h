#pragma once

#include <QPageSize>

// How a practice sheet is laid out; the command line's options.
struct SheetOptions
{
    static constexpr double kLeastSquareMm = 12;
    static constexpr double kMostSquareMm = 40;

    // The ten-square notebook of first grade.
    double squareMm = 21;
    bool romaji = false;
    // Rows become columns read from right to left, as in kokugo notebooks.
    bool vertical = false;
    // The paper; the layout fits it. B5 is the size of Japanese school notebooks.
    QPageSize::PageSizeId paper = QPageSize::A4;
    // One kana over a whole page: its row of model and steps, then rows of tracing and empty
    // squares down to the page's end, as a teacher prints one kana for each child.
    bool fillPage = false;
};
