/*
 * Draws a grid of half-size frames from a scene, each with its time and frame number above it. It
 * first picks the frames, sizes the sheet to hold them, then paints cell by cell.
 */
#include "framesheet.h"

#include "clipscene.h"

#include <QFont>
#include <QList>
#include <QPainter>

namespace {

constexpr int kColumns = 4;
constexpr int kGap = 16;
constexpr int kLabel = 30;

} // namespace

QImage FrameSheet::render(const ClipScene &scene)
{
    QList<int> frames;
    // Half a second per step: at 30 fps this takes frames 0, 15, 30 and so on.
    for (int f = 0; f < Timeline::kFrameCount; f += Timeline::kFps / 2)
        frames.append(f);
    frames.append(Timeline::kFrameCount - 1);

    const QSize thumb = ClipScene::kFrameSize / 2;
    // Rounds up, so 9 frames in 4 columns need 3 rows.
    const int rows = int((frames.size() + kColumns - 1) / kColumns);
    QImage sheet(kGap + kColumns * (thumb.width() + kGap),
                 kGap + rows * (thumb.height() + kLabel + kGap), QImage::Format_RGB32);
    sheet.fill(QColor(236, 236, 236));

    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(18);
    painter.setFont(font);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const int f = frames[i];
        // Cells fill row by row: index 5 lands in column 1 of row 1, counting from 0.
        const QPoint at(kGap + int(i % kColumns) * (thumb.width() + kGap),
                        kGap + int(i / kColumns) * (thumb.height() + kLabel + kGap));
        painter.setPen(QColor(60, 60, 60));
        painter.drawText(
            QRect(at, QSize(thumb.width(), kLabel)), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("%1 s  (frame %2)").arg(Timeline::timeOf(f), 0, 'f', 2).arg(f));
        const QPoint picture = at + QPoint(0, kLabel);
        painter.drawImage(
            picture, scene.frame(f).scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.setPen(QColor(160, 160, 160));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel outwards puts the outline around the picture, not over its edge.
        painter.drawRect(QRectF(picture, thumb).adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    return sheet;
}
