#pragma once

#include <QPolygonF>
#include <QTransform>

#include <array>

// Where the learner writes the kana and how large: a similarity transform (shift, size, turn)
// from KanjiVG's 109-unit box to the learner's, fitted by least squares to the strokes accepted
// so far, each drawn line paired point by point with its model. Few strokes say little about
// size and turn, so the fit is drawn towards the box's own frame by priors that the strokes
// outweigh as they come (a ridge regression). The practice holds one per kana; the check takes it.
// A kana traced over the model lies near the box's own frame; one written from memory may lie
// anywhere the box allows, at any size a hand makes, so its first stroke is checked by its shape
// and its place within the kana alone, and the priors are then that stroke's own.
class LearnerFrame
{
public:
    enum class Placement
    {
        Traced,  // over the model's outline: near the box's own frame
        Anywhere // from memory: anywhere in the box, kAnywhereSizeMin..kAnywhereSizeMax in size
    };

    explicit LearnerFrame(Placement placement = Placement::Traced) : m_placement(placement)
    {
        clear();
    }

    Placement placement() const { return m_placement; }

    // The strokes accepted into the frame; none: the box's own, where the first stroke is checked.
    qsizetype strokes() const { return m_strokes; }
    // From the learner's box to the model's.
    const QTransform &toModel() const { return m_toModel; }
    QPolygonF toModel(const QPolygonF &drawn) const { return m_toModel.map(drawn); }
    // How far the frame may be off at a point of the model's box (the spread of the fit there,
    // in units): wide before any stroke, narrow near the strokes accepted, wider far from them.
    double uncertainty(QPointF modelPoint) const;
    // How far the frame's size may be off, as a share (the spread of its fit).
    double sizeUncertainty() const;
    // How closely the learner puts a stroke where the frame before it expects it, as a share of
    // a hand's usual offset, at most one: a learner who has traced the first strokes where they
    // belong is held to the model's place more closely than one whose strokes scatter.
    double placing() const;

    // An accepted stroke: the line drawn, in the learner's box, and its model's line.
    void add(const QPolygonF &drawn, const QPolygonF &model);
    void clear();

private:
    void fit();
    void setPriors(double size, QPointF shift, double sizeSpread, double shiftSpread);

    // The normal equations of the fit in (a, b, tx, ty), where a model point m goes to
    // [a -b; b a](m - c) + c + t about the box's centre c.
    std::array<std::array<double, 4>, 4> m_normal{};
    std::array<double, 4> m_right{};
    std::array<std::array<double, 4>, 4>
        m_spread{}; // the fit's covariance, the inverse of m_normal
    Placement m_placement;
    qsizetype m_strokes = 0;
    // Over the strokes accepted after the first, each centre's offset from its model's in the
    // frame as it was before that stroke: their squares summed, and how many.
    double m_offsetSquares = 0;
    qsizetype m_offsets = 0;
    QTransform m_toModel;
};
