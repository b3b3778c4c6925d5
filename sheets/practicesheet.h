#pragma once

#include "kanapainter.h"
#include "sheetlayout.h"
#include "sheetoptions.h"

#include <QFont>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// A practice sheet for a list of the edition's kana, for children of 6 to 8: a heading and
// fields for year, class, name and date, then a row per kana (its model, its stroke-order steps,
// tracing squares that fade and empty squares). Painted as vectors and real text on any paged
// device (a PDF writer, a printer), in inks that a black-and-white copier keeps.
class PracticeSheet final
{
public:
    // clipNumbers: the edition's kana (1..RSMaxNum) in the order given. Throws Exception.
    PracticeSheet(const QList<int> &clipNumbers, const SheetOptions &options);

    qsizetype pageCount() const { return m_layout.pages().size(); }
    // The heading, which also names the document.
    QString heading() const;

    // Sets the device's page (the paper, portrait, no margins) and paints every page; throws
    // Exception.
    void print(QPagedPaintDevice &device) const;

private:
    // One kana's drawing, shared by every row of it.
    struct Drawing
    {
        KanaPainter model;
        KanaPainter steps; // larger numbers, for the small squares
    };

    void paintPage(QPainter &painter, qsizetype page) const;
    void paintHeading(QPainter &painter) const;
    void paintFooter(QPainter &painter, qsizetype page) const;
    void paintKana(QPainter &painter, const SheetLayout::Kana &kana) const;
    void paintLabel(QPainter &painter, const SheetLayout::Kana &kana) const;
    const Drawing &drawingOf(const SheetLayout::Kana &kana) const;
    // Draws each distinct kana of m_clipNumbers once; the stroke counts of the list.
    QList<int> takeDrawings();

    QList<int> m_clipNumbers;
    QList<Drawing> m_drawings;    // one per distinct kana
    QList<qsizetype> m_drawingOf; // for each kana of the list
    SheetOptions m_options;
    SheetLayout m_layout;
    QFont m_headingFont;
    QFont m_fieldFont;
    QFont m_labelFont;
    QFont m_footerFont;
};
