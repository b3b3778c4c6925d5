// Writes the playback engine's warm-up clip: a few frames of the clips' size, rate and encoding,
// a stroke of ink growing on white paper, so that decoding it touches what a clip's first
// frames touch (a key frame, then frames predicted from it).
#include "clipencoder.h"
#include "clipscene.h"
#include "exception.h"

#include <QPainter>

#include <cstdio>

namespace {

constexpr int kFrames = 3;

QImage frame(int number)
{
    QImage image(ClipScene::kFrameSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(QColor(ClipScene::kDoneInk), ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = ClipScene::kBox;
    const QPointF start = box.topLeft() + QPointF(box.width() / 4, box.height() / 2);
    painter.drawLine(start, start + QPointF(box.width() / 2 * (number + 1) / kFrames, 0));
    return image;
}

} // namespace

// Lines on an image need no application object, and so no display.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: warmupclip FILE\n");
        return 2;
    }
    try {
        ClipEncoder encoder(QString::fromLocal8Bit(argv[1]), ClipScene::kFrameSize, Timeline::kFps,
                            QStringLiteral("warm-up"));
        for (int n = 0; n < kFrames; ++n)
            encoder.addFrame(frame(n));
        encoder.finish();
    } catch (const Exception &error) {
        std::fprintf(stderr, "warmupclip: %s\n", error.what());
        return 1;
    }
    return 0;
}
