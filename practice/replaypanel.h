#pragma once

#include "replay.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <limits>

class ClipScene;
class PracticeView;
class ReplayControls;

// The replay in the practice's view after a showing: its controls, and each moment of the clip
// drawn by the clips' own renderer at the view's pixels. It writes no file and plays no clip.
class ReplayPanel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplayPanel)

public:
    ReplayPanel(PracticeView &view, QObject *parent = nullptr);

    Replay &replay() { return m_replay; }
    const Replay &replay() const { return m_replay; }
    // Made when first asked for.
    ReplayControls *controls();

    // A showing of the scene's clip has ended: the controls are offered, nothing has moved. The
    // background is the scene's, from Background(), shared with the clean sheet: asked for when a
    // control is first used, so that an offer nobody takes draws nothing.
    void offer(const ClipScene &scene, std::function<QImage()> background);
    // A showing or a practice takes the panel, until the next offer: the replay's pictures go.
    void withdraw();
    // Whether a control has been used since the offer: the view shows the replay's pictures.
    bool moved() const { return m_moved; }
    bool animating() const { return m_replay.animating(); }
    // Where it stands, for a screen reader; empty where the panel invites practice.
    QString description() const;

    // The scene's frame at the view's pixels, with the text (if any) in the text's place.
    static QImage Picture(const ClipScene &scene, const QImage &background, int frame,
                          const QString &text);
    // The scene's background at the pixels of a view of that device pixel ratio.
    static QImage Background(const ClipScene &scene, qreal devicePixelRatio);

signals:
    // The phase, or the strokes shown, changed.
    void changed();

private:
    void connectControls();
    // The background, asked for at the first need after an offer.
    const QImage &background();
    // The pictures drawn since the offer.
    void forget();
    void paint();
    // The scene's frame (with the invitation, or not) in the view's layer, painting again only
    // what differs from the frame it holds.
    void draw(int frame, bool invites);
    // The frame coming next drawn ahead, where it will be drawn from the frame shown now.
    void prepare(int frame);
    // Where the layer must be painted again to turn it from the frame in it into this one.
    QRect area(const QImage &layer, int frame, bool invites) const;
    // That area of the frame painted into the image, as Picture paints it.
    void render(QImage &image, const QRect &pixels, int frame, bool invites);
    void keepFinished(qsizetype finished);
    void update();
    void updateControls();

    PracticeView &m_view;
    Replay m_replay;
    ReplayControls *m_controls = nullptr;
    const ClipScene *m_scene = nullptr;
    std::function<QImage()> m_backgroundOf;
    QImage m_background;
    // The background with the strokes finished so far, at the view's pixels.
    QImage m_finished;
    qsizetype m_finishedCount = 0;
    // The view's layer as drawn last; another key: someone else's picture.
    qint64 m_layerKey = 0;
    bool m_moved = false;
    qsizetype m_shown = -1;
    // The frame in the view's layer, as -1 - frame with the invitation over it.
    static constexpr int kNothingDrawn = std::numeric_limits<int>::min();
    int m_drawn = kNothingDrawn;
    // The frame coming next, drawn ahead in its area, and what it was drawn from: the frame in
    // the layer and the layer's key. Any other layer is painted at its due time.
    QImage m_ahead;
    QRect m_aheadArea;
    int m_aheadFrame = kNothingDrawn;
    int m_aheadFrom = kNothingDrawn;
    qint64 m_aheadLayerKey = 0;
};
