#pragma once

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
};
