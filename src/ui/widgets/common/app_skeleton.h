#pragma once

#include "app_export.h"

#include <QLinearGradient>
#include <QList>
#include <QPair>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

// While loading, shows its child as placeholder shapes — text lines as bars,
// avatars as circles, other elements as rounded boxes — under a shimmer that
// sweeps left to right every 2 seconds. The child keeps its layout (it is
// only made invisible), so the placeholders have the size of the real thing,
// and it takes no clicks. When not loading the child shows unchanged.
//
// Elements can steer their placeholder with dynamic properties:
// "skeletonIgnore" (true: no shape), "skeletonLeaf" (true: one box for the
// whole element), "skeletonRadius" (corner radius of that box),
// "skeletonKeep" (true: left out of the placeholder altogether, shown as it
// is and taking clicks while the rest loads, as a page's header actions).
class APP_EXPORT AppSkeleton : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPeriodMs = 2000;

    struct Params {
        bool loading = false;
        // The skeleton takes ownership.
        QWidget *child = nullptr;
    };

    explicit AppSkeleton(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    void setLoading(bool loading);
    bool isLoading() const { return _params.loading; }
    QWidget *child() const { return _child; }

    // The placeholder shapes in this widget's coordinates.
    QPainterPath placeholderShapes() const;
    // Outlines kept under the shapes (cards mark themselves with the dynamic
    // property "skeletonFrame" holding their corner radius).
    QList<QPair<QRectF, double>> placeholderFrames() const;
    // The shimmer gradient at phase 0..1 for a box of `size`: base
    // surfaceMuted, highlight surface, stops 0.1, 0.3 and 0.4, from (-1, -0.3)
    // to (1, 0.3) in alignment terms, moved by the phase.
    static QLinearGradient shimmer(const QSizeF &size, double phase);
    double phase() const { return _phase; }
    bool isShimmering() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Veil;
    void apply();
    void collect(QWidget *widget, QPainterPath &shapes) const;
    void updateAnimation();
    // The elements marked "skeletonKeep" in the child.
    QList<QWidget *> keptWidgets() const;
    // Hides every branch of `widget` that holds no kept element.
    void hideAround(QWidget *widget, const QList<QWidget *> &kept);
    void showHidden();
    // The veil leaves the kept elements uncovered, so they paint and take clicks.
    void updateVeilMask();

    Params _params;
    QPointer<QWidget> _child;
    Veil *_veil;
    QGraphicsOpacityEffect *_hide = nullptr;
    // With kept elements: the branches hidden around them, and what is watched
    // so the veil's opening follows them.
    QList<QPointer<QWidget>> _hiddenBranches;
    QList<QPointer<QWidget>> _watched;
    QVariantAnimation *_animation;
    double _phase = 0.5;
};
