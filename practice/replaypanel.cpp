/*
 * Turns the replay's signals into pictures in the view's layer, a cached image that is repaired
 * only where two frames differ. A used control sets m_moved and drives m_replay; its frameChanged
 * leads to paint and draw, its frameComing to prepare, which renders the next frame early for draw
 * to copy. The finished strokes are kept in a picture of their own, so that render paints just
 * those still being written. All of this holds only while the layer is as draw left it, which
 * m_drawn and m_layerKey record.
 */
#include "replaypanel.h"

#include "clipscene.h"
#include "practicepicture.h"
#include "practicetexts.h"
#include "practiceview.h"
#include "replaycontrols.h"
#include "replaytexts.h"

#include <QPainter>
#include <QPushButton>
#include <QTransform>

#include <cstring>

ReplayPanel::ReplayPanel(PracticeView &view, QObject *parent) : QObject(parent), m_view(view)
{
    connect(&m_replay, &Replay::frameChanged, this, &ReplayPanel::paint);
    connect(&m_replay, &Replay::frameComing, this, &ReplayPanel::prepare);
    connect(&m_replay, &Replay::phaseChanged, this, &ReplayPanel::update);
}

ReplayControls *ReplayPanel::controls()
{
    // Made when first asked for, at the first offer: measuring their labels is the first use of
    // the Japanese font, which the window's first paint would otherwise wait for.
    if (!m_controls) {
        // The view owns them as their parent. They are connected here once, so that a press is
        // never handled twice.
        m_controls = new ReplayControls(&m_view);
        m_controls->hide();
        connectControls();
    }
    return m_controls;
}

void ReplayPanel::connectControls()
{
    const auto moving = [this](auto action) {
        return [this, action] {
            // Set before the action: paint, reached by any signal the action emits, returns early
            // while this is false.
            m_moved = true;
            action();
        };
    };
    connect(m_controls, &ReplayControls::replayPressed, this,
            moving([this] { m_replay.play(Replay::Speed::Normal); }));
    connect(m_controls, &ReplayControls::slowPressed, this,
            moving([this] { m_replay.play(Replay::Speed::Slow); }));
    connect(m_controls, &ReplayControls::pausePressed, this, [this] {
        m_replay.phase() == Replay::Phase::Paused ? m_replay.resume() : m_replay.pause();
    });
    connect(m_controls, &ReplayControls::backPressed, this, moving([this] { m_replay.back(); }));
    connect(m_controls, &ReplayControls::forwardPressed, this,
            moving([this] { m_replay.forward(); }));
}

QImage ReplayPanel::Background(const ClipScene &scene, qreal devicePixelRatio)
{
    return PracticePicture::Sheet([&scene](QPainter &painter) { scene.paintBackground(painter); },
                                  devicePixelRatio);
}

QImage ReplayPanel::Picture(const ClipScene &scene, const QImage &background, int frame,
                            const QString &text)
{
    QImage picture = background.copy();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scene's units are half a view pixel, and the painter adds the image's pixel ratio
    // itself: at ratio 2, x = 100 becomes 50 and lands on device pixel 100.
    painter.scale(0.5, 0.5);
    scene.paintStrokes(painter, frame);
    if (!text.isEmpty()) {
        PracticePicture::Content content;
        content.text = text;
        PracticePicture::Paint(painter, content);
    }
    return picture;
}

void ReplayPanel::offer(const ClipScene &scene, std::function<QImage()> background)
{
    // Only the address is kept: the scene must live as long as its offer is in use.
    m_scene = &scene;
    m_backgroundOf = std::move(background);
    // The scene may be another clip's by now, in the same object.
    forget();
    m_moved = false;
    m_shown = -1;
    m_drawn = kNothingDrawn;
    m_aheadFrame = kNothingDrawn;
    // Made before the start, which sets them.
    ReplayControls *offered = controls();
    // With m_moved false, signals from the start set the buttons but draw nothing and do not ask
    // for the background.
    m_replay.start(scene.timeline());
    offered->show();
}

void ReplayPanel::withdraw()
{
    // Cleared before the stop, whose signals could otherwise paint into a layer that is being
    // given up.
    m_moved = false;
    m_drawn = kNothingDrawn;
    m_aheadFrame = kNothingDrawn;
    if (m_controls)
        m_controls->hide();
    m_replay.stop();
    forget();
}

void ReplayPanel::forget()
{
    // A null picture means "make it again": background() asks anew, keepFinished starts over and
    // prepare allocates.
    m_background = QImage();
    m_finished = QImage();
    m_ahead = QImage();
}

const QImage &ReplayPanel::background()
{
    if (m_background.isNull())
        m_background = m_backgroundOf();
    return m_background;
}

QString ReplayPanel::description() const
{
    if (!m_moved || m_replay.phase() == Replay::Phase::Idle)
        return {};
    const qsizetype shown = m_replay.shown();
    return QString::fromUtf16(ReplayTexts::kShown).arg(shown) + QChar(u'。') +
           QString::fromUtf16(PracticeTexts::kLeft).arg(m_replay.strokeCount() - shown);
}

void ReplayPanel::paint()
{
    // Before the early return, since the buttons must follow the replay even while nothing is
    // painted.
    updateControls();
    if (!m_moved || !m_scene)
        return;
    // Called for its effect: draw and the methods under it read m_background directly.
    background();
    const Replay::Phase phase = m_replay.phase();
    // The practice's invitation wherever the box takes a press and no pause button is there.
    const bool invites = phase == Replay::Phase::Idle || phase == Replay::Phase::Stepped;
    // Frame 12 is 12 without the invitation and -13 with it; counting from -1 keeps frame 0 apart
    // too, as 0 and -1.
    const int drawn = invites ? -1 - m_replay.frame() : m_replay.frame();
    if (drawn != m_drawn) {
        // m_drawn must still name the old frame here: area and the test for a frame drawn ahead
        // both compare with it.
        draw(m_replay.frame(), invites);
        m_drawn = drawn;
    }
    if (m_replay.shown() != m_shown) {
        m_shown = m_replay.shown();
        emit changed();
    }
}

void ReplayPanel::keepFinished(qsizetype finished)
{
    // Strokes can be added to the picture but not taken off. Going from 5 finished to 3 starts
    // again from the background and paints three; going on to 4 then adds just one.
    if (m_finished.isNull() || finished < m_finishedCount) {
        m_finished = m_background.copy();
        m_finishedCount = 0;
    }
    if (finished == m_finishedCount)
        return;
    QPainter painter(&m_finished);
    painter.scale(0.5, 0.5);
    m_scene->paintDone(painter, m_finishedCount, finished);
    m_finishedCount = finished;
}

QRect ReplayPanel::area(const QImage &layer, int frame, bool invites) const
{
    const qreal ratio = m_background.devicePixelRatio();
    // From the frame drawn last, unless the text comes or goes or the layer is not ours.
    const bool anew = m_drawn == kNothingDrawn || (m_drawn < 0) != invites ||
                      layer.cacheKey() != m_layerKey || layer.size() != m_background.size() ||
                      layer.devicePixelRatio() != ratio;
    if (anew)
        return QRect(QPoint(0, 0), m_background.size());
    const int previous = m_drawn < 0 ? -1 - m_drawn : m_drawn;
    // From the scene's units to device pixels: at ratio 1.5, 100 to 200 becomes 75 to 150.
    // Rounding outwards takes in half-covered edge pixels, and the intersection keeps the row
    // copies inside the image.
    return QTransform::fromScale(0.5 * ratio, 0.5 * ratio)
        .mapRect(m_scene->changed(previous, frame))
        .toAlignedRect()
        .intersected(layer.rect());
}

void ReplayPanel::render(QImage &image, const QRect &pixels, int frame, bool invites)
{
    const qsizetype finished = m_scene->finished(frame);
    keepFinished(finished);
    if (pixels.isEmpty())
        return;
    // The finished strokes as they are cached, then what lies over them.
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        std::memcpy(image.scanLine(y) + pixels.left() * 4,
                    m_finished.constScanLine(y) + pixels.left() * 4, size_t(rowBytes));
    const qreal ratio = image.devicePixelRatio();
    QPainter painter(&image);
    // The clip is in logical pixels, hence the division, and is set before the scaling. Without
    // it, strokes would be blended a second time onto pixels outside the area, thickening their
    // soft edges.
    painter.setClipRect(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(0.5, 0.5);
    m_scene->paintStrokes(painter, frame, finished);
    if (invites) {
        PracticePicture::Content content;
        content.text = QString::fromUtf16(PracticeTexts::kInvite);
        PracticePicture::Paint(painter, content);
    }
}

void ReplayPanel::prepare(int frame)
{
    m_aheadFrame = kNothingDrawn;
    // Only a frame drawn over the one before it: one drawn anew is drawn when it is due.
    if (!m_moved || !m_scene || m_drawn < 0 || m_view.layer().cacheKey() != m_layerKey)
        return;
    background();
    m_aheadArea = area(m_view.layer(), frame, false);
    if (m_ahead.size() != m_background.size() ||
        m_ahead.devicePixelRatio() != m_background.devicePixelRatio()) {
        // A new QImage holds undefined pixels. Only those within m_aheadArea are painted, and draw
        // copies no others, as it finds the same area from the same frame and layer.
        m_ahead = QImage(m_background.size(), QImage::Format_ARGB32_Premultiplied);
        m_ahead.setDevicePixelRatio(m_background.devicePixelRatio());
    }
    render(m_ahead, m_aheadArea, frame, false);
    m_aheadFrame = frame;
    m_aheadFrom = m_drawn;
    m_aheadLayerKey = m_layerKey;
}

void ReplayPanel::draw(int frame, bool invites)
{
    QImage &layer = m_view.paintableLayer();
    const qreal ratio = m_background.devicePixelRatio();
    const QRect pixels = area(layer, frame, invites);
    if (layer.size() != m_background.size() || layer.devicePixelRatio() != ratio) {
        // Its undefined pixels are all painted over: area has found the same mismatch and returned
        // the whole picture.
        layer = QImage(m_background.size(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
    }
    // Frame 13 drawn ahead from 12 serves only if 13 is due, 12 is still in the layer and nobody
    // has touched the layer since; if 14 comes instead, it is rendered now.
    const bool ready = !invites && m_aheadFrame == frame && m_aheadFrom == m_drawn &&
                       m_aheadLayerKey == m_layerKey && m_aheadLayerKey == layer.cacheKey();
    m_aheadFrame = kNothingDrawn;
    if (ready) {
        // Drawn ahead: at its due time only copied.
        const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            std::memcpy(layer.scanLine(y) + pixels.left() * 4,
                        m_ahead.constScanLine(y) + pixels.left() * 4, size_t(rowBytes));
    } else {
        render(layer, pixels, frame, invites);
    }
    // Read after the last write, because writing to a QImage changes its key.
    m_layerKey = layer.cacheKey();
    m_view.layerPainted(
        QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio).toAlignedRect());
}

void ReplayPanel::update()
{
    // Paints even when the frame stays the same, as a new phase can bring or remove the
    // invitation. The signal may then come twice for one change.
    paint();
    emit changed();
}

void ReplayPanel::updateControls()
{
    if (!m_controls)
        return;
    const Replay::Phase phase = m_replay.phase();
    m_controls->setState(phase == Replay::Phase::Playing || phase == Replay::Phase::Paused,
                         phase == Replay::Phase::Paused, m_replay.canBack(), m_replay.canForward());
}
