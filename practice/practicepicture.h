#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <optional>

class ClipScene;
class QPainter;

// What the panel shows of a practice, painted in the clip's frame coordinates (1040 x 720, the
// panel showing it at half size) by the renderer that draws the clips.
class PracticePicture
{
public:
    enum class Hint
    {
        None,
        Red,  // after the model's stroke has run, until the next press: above all ink
        Pale, // from then until the stroke is right: under the ink, a guide to trace
    };

    struct Content
    {
        // Null while the panel still shows the clip's last frame: then only the text is painted.
        const ClipScene *scene = nullptr;
        const QImage *sheet = nullptr; // the clean or the blank sheet, from Sheet()
        qsizetype done = 0;            // the strokes right so far
        bool complete = false;
        QPolygonF refused;            // the last refused try, in frame pixels
        bool refusedFaded = false;    // the model runs over it: the try must not hide it
        std::optional<QPointF> start; // the due stroke's start, once a try at it was refused
        Hint hint = Hint::None;
        QString text;
        // Written from memory: the sheet is blank and the model is not shown, nor its numbers;
        // the learner's accepted lines (in frame pixels) stand for the strokes done, the model's
        // hint runs where the learner's frame puts it, and the end compares the two.
        bool fromMemory = false;
        QList<QPolygonF> written;
        QTransform learner;  // frame pixels: the model's box to the learner's
        bool helped = false; // the end with a plain circle, not the flower
    };

    static const QColor kInk;     // the learner's pen
    static const QColor kRefused; // light grey, never near black
    static const QColor kRefusedFaded;
    static const QColor kHintRed;
    static const QColor kHintPale;

    // A picture of a part of the panel at the device pixel ratio, and where its top left lies in
    // the panel's pixels, on a whole device pixel.
    struct Piece
    {
        QImage image;
        QPointF at;
    };
    // Transparent where nothing is: the whole panel (half the frame) where there is a scene; only
    // the text's column where there is only text, which a panel-sized picture would hold in as
    // much memory as the clean sheet; none where there is neither.
    static Piece Layer(const Content &content, qreal devicePixelRatio);
    // Panel-sized at the device pixel ratio and opaque: what paint draws in frame coordinates,
    // painted at the view's pixels, where a full frame scaled down would be kept besides.
    static QImage Sheet(const std::function<void(QPainter &)> &paint, qreal devicePixelRatio);
    static void Paint(QPainter &painter, const Content &content);

    // Where the texts go: the free column right of the box, below the reading and the count,
    // within what the panel shows.
    static QRectF TextArea();
    static QFont TextFont(const QString &text);
    // The text broken at its spaces into lines that each fit the column.
    static QStringList Lines(const QString &text, const QFont &font);
    static QRectF FlowerArea();
    // The model drawn small for comparison, left of the box, level with the learner's kana
    // (its bounds in frame pixels).
    static QRectF ComparisonArea(const QRectF &written);
};
