#pragma once

#include "numberplacer.h"
#include "stroke.h"
#include "stroketrace.h"
#include "timeline.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// The picture of one clip: a practice-paper box with the character's shadow, its strokes drawn in
// order with their numbers, and the reading with the stroke count beside the box.
class ClipScene
{
public:
    static constexpr QSize kFrameSize{1040, 720};
    // The program shows only the columns left of this one.
    static constexpr int kShownWidth = 1024;
    static constexpr QRectF kBox{192, 40, 640, 640};
    static constexpr double kStrokeBox = 109; // KanjiVG's coordinates
    static constexpr double kPenWidth = 24;
    static constexpr QRectF kMargin{848, 40, 168, 640};
    static constexpr double kNumberHeight = 36;  // least height of a number's digits, in pixels
    static constexpr QRgb kActiveInk = 0xD0312D; // the stroke being drawn, and the numbers
    static constexpr QRgb kDoneInk = 0x1E1E1E;   // a stroke drawn

    // The text's fonts. The clips must be the same bytes from every build machine, so what makes
    // them insists on Noto Sans CJK JP; what the program draws at run time must never fail for
    // want of one font, and takes any Japanese font the system has when Noto is missing.
    enum class Fonts
    {
        Noto,
        AnyJapanese
    };

    // Needs a QGuiApplication (for fonts); throws Exception if fonts is Noto and it is missing.
    // The numbers go where `numbers` puts them if these were placed for these strokes and digits
    // whose ink is the number font's: placing them again would give the same; otherwise they are
    // placed here.
    ClipScene(const QList<Stroke> &strokes, const QString &reading, double penSpeed, Fonts fonts,
              const QList<NumberPlacer::Placement> &numbers = {});

    // Clip n (1..71) of the edition this tool links, from the KanjiVG folder, at the edition's
    // pen speed, as the clips are made (Fonts::Noto); throws Exception.
    static ClipScene forClip(int clipNumber, const QString &svgDir);
    // The same from the strokes embedded in the program (StrokeData), for drawing at run time
    // (Fonts::AnyJapanese), the numbers where the build placed them while the font's digits are
    // those they were placed for.
    static ClipScene forClip(int clipNumber);
    static QString svgFileName(int clipNumber, const QString &svgDir);

    const Timeline &timeline() const { return m_timeline; }
    const QList<StrokeTrace> &strokes() const { return m_strokes; }
    const QList<NumberPlacer::Placement> &numbers() const { return m_numbers; }

    // The first call paints the background at full size and keeps it for the frames after it;
    // not for several threads at once.
    QImage frame(int frame) const;
    // The box, the character's shadow, the reading and the count, in frame pixels: at another
    // scale it is painted there, with no full-size picture kept.
    void paintBackground(QPainter &painter) const;
    // The box with nothing in it but its frame and cross, and the margin's two lines in the places
    // of the reading and the count: the page a kana is written on from memory, in frame pixels.
    static void paintBlankSheet(QPainter &painter, const QString &first, const QString &second);
    // What frame() draws over the background, for drawing a moment of the clip at another scale;
    // the strokes before `from`, finished by then, taken as painted already (paintDone).
    void paintStrokes(QPainter &painter, int frame, qsizetype from = 0) const;
    // Strokes from..to-1 as they are once finished, without their numbers.
    void paintDone(QPainter &painter, qsizetype from, qsizetype to) const;
    // How many strokes are finished in a frame (a stroke finishes only after those before it).
    qsizetype finished(int frame) const;
    // Where frame `to` differs from frame `from`, in frame pixels: a picture of one turns into one
    // of the other by painting this much again.
    QRectF changed(int from, int to) const;
    void paintNumber(QPainter &painter, qsizetype stroke) const;

    // For drawing the same kana elsewhere (on paper): the strokes in frame pixels, where their
    // numbers go in a frame for a number font, and the scene's fonts and colours.
    enum class Colour
    {
        Paper,
        Border,
        Cross,
        Shadow,
        Active,
        Done
    };
    static QColor colour(Colour colour);
    // The scene's font at run time (Fonts::AnyJapanese).
    static QFont sceneFont(double pixelSize, QFont::Weight weight);
    static QList<StrokeTrace> inFrame(const QList<Stroke> &strokes);
    static QList<NumberPlacer::Placement> placeNumbers(const QList<StrokeTrace> &strokes,
                                                       const QFont &font);
    // Whether the numbers of so many strokes were placed for the font's digits.
    static bool placedFor(const QList<NumberPlacer::Placement> &numbers, qsizetype strokes,
                          const QFont &font);

private:
    QList<StrokeTrace> m_strokes;
    Timeline m_timeline;
    QString m_reading;
    QFont m_readingFont;
    QFont m_countFont;
    QFont m_numberFont;
    QList<NumberPlacer::Placement> m_numbers;
    mutable QImage m_background; // frame()'s, made by its first call
};
