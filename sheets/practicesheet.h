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
// fields for class, name and date, then a row per kana (its model, its stroke-order steps,
// tracing squares that fade and empty squares). Painted as vectors and real text on any paged
// device (a PDF writer, a printer).
class PracticeSheet final
{
public:
    // clipNumbers: the edition's kana (1..RSMaxNum) in the order given. Throws Exception.
    PracticeSheet(const QList<int> &clipNumbers, const SheetOptions &options);

    qsizetype pageCount() const { return m_layout.pages().size(); }
    // The heading, which also names the document.
    QString heading() const;

    // Sets the device's page (A4 portrait, no margins) and paints every page; throws Exception.
    void print(QPagedPaintDevice &device) const;

private:
    void paintPage(QPainter &painter, qsizetype page) const;
    void paintHeading(QPainter &painter) const;
    void paintFooter(QPainter &painter, qsizetype page) const;
    void paintKana(QPainter &painter, const SheetLayout::Kana &kana) const;
    void paintLabel(QPainter &painter, const SheetLayout::Kana &kana) const;

    QList<int> m_clipNumbers;
    QList<KanaPainter> m_kana;
    QList<KanaPainter> m_steps; // larger numbers, for the small squares
    SheetOptions m_options;
    SheetLayout m_layout;
    QFont m_headingFont;
    QFont m_fieldFont;
    QFont m_labelFont;
    QFont m_footerFont;
};
