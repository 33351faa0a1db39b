/*
 * Stands placeholder shapes in for a child widget while it loads. Both setParams and setLoading
 * lead to apply(), which hides the child, or the branches around its kept elements, watches those
 * elements and shows, sizes and raises the veil. On each paint the veil asks the skeleton for
 * frames and shapes, worked out from the child's current layout, and fills the shapes with the
 * gradient of the current phase. The animation only moves that phase and repaints the veil; it is
 * started only when the skeleton is loading, visible and motion is enabled.
 */
#include "ui/widgets/common/app_skeleton.h"

#include "core/motion.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/text_line.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

// Covers the child while loading: paints the shapes and swallows input.
class AppSkeleton::Veil final : public QWidget
{
public:
    explicit Veil(AppSkeleton *owner) : QWidget(owner), _owner(owner)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Cards keep their outline so a list of placeholders still reads as cards.
        const AppPalette &palette = AppPalette::current();
        for (const auto &frame : _owner->placeholderFrames()) {
            painter.setPen(QPen(palette.border, 1));
            painter.setBrush(palette.surface);
            painter.drawRoundedRect(frame.first.adjusted(0.5, 0.5, -0.5, -0.5), frame.second, frame.second);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppSkeleton::shimmer(size(), _owner->phase()));
        painter.drawPath(_owner->placeholderShapes());
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    // Left unaccepted, so the wheel travels on to the parents and a page around the skeleton still
    // scrolls.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

private:
    AppSkeleton *_owner;
};

AppSkeleton::AppSkeleton(Params params, QWidget *parent)
    : QWidget(parent), _veil(new Veil(this)), _animation(new QVariantAnimation(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(kPeriodMs);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _phase = value.toDouble();
        _veil->update();
    });
    // Comes last because apply() needs the layout, the veil and the animation made above.
    setParams(std::move(params));
}

void AppSkeleton::setParams(Params params)
{
    if (params.child != _child) {
        if (_child)
            _child->deleteLater();
        _child = params.child;
        // The effect belongs to the old child and is deleted with it, so only the pointer is
        // dropped; apply() makes one for the new child if it needs it.
        _hide = nullptr;
        if (_child)
            layout()->addWidget(_child);
    }
    _params = std::move(params);
    apply();
}

void AppSkeleton::setLoading(bool loading)
{
    if (loading == _params.loading)
        return;
    _params.loading = loading;
    apply();
}

void AppSkeleton::apply()
{
    const bool loading = _params.loading && _child;
    const QList<QWidget *> kept = loading ? keptWidgets() : QList<QWidget *>();
    // Must run before hideAround, which takes any effect it finds for the widget's own: effects
    // left from the last call would make it descend into branches it should hide whole.
    showHidden();
    if (_child) {
        if (loading && kept.isEmpty() && !_hide) {
            // Opacity 0 skips painting the child altogether; its layout stays.
            _hide = new QGraphicsOpacityEffect(_child);
            _hide->setOpacity(0.0);
            _child->setGraphicsEffect(_hide);
        } else if ((!loading || !kept.isEmpty()) && _hide) {
            // An effect on the child would hide the kept elements inside it too, so with kept
            // elements the hiding is done branch by branch instead. Setting a null effect deletes
            // the old one, hence the pointer is cleared with it.
            _child->setGraphicsEffect(nullptr);
            _hide = nullptr;
        }
        if (loading && !kept.isEmpty())
            hideAround(_child, kept);
    }
    for (const QPointer<QWidget> &watched : std::as_const(_watched))
        if (watched)
            watched->removeEventFilter(this);
    _watched.clear();
    for (QWidget *widget : kept) {
        // A kept element moves with its own geometry and with its ancestors'.
        for (QWidget *w = widget; w && w != this; w = w->parentWidget()) {
            // Two kept elements in one row share their ancestors, which are then listed twice;
            // installing the same filter again does not make it run twice.
            w->installEventFilter(this);
            _watched << w;
        }
    }
    _veil->setVisible(loading);
    _veil->setGeometry(rect());
    // A child added to the layout after the veil was made would otherwise lie above it.
    _veil->raise();
    updateVeilMask();
    setAccessibleDescription(loading ? QStringLiteral("Cargando") : QString());
    updateAnimation();
    _veil->update();
}

bool AppSkeleton::isShimmering() const
{
    return _animation->state() == QAbstractAnimation::Running;
}

void AppSkeleton::updateAnimation()
{
    // Motion is looked up only here, so a change of that setting counts from the next apply, show
    // or hide. If the animation never ran, the phase stays at 0.5 and the gradient stands still.
    const bool run = _params.loading && _child && isVisible() && core::Motion::enabled();
    if (run && !isShimmering())
        _animation->start();
    else if (!run && isShimmering())
        _animation->stop();
}

void AppSkeleton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The veil is not in the layout, so its size is set by hand, and before the mask, which is cut
    // from the veil's own rectangle.
    _veil->setGeometry(rect());
    updateVeilMask();
}

bool AppSkeleton::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateVeilMask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> AppSkeleton::keptWidgets() const
{
    QList<QWidget *> kept;
    if (!_child)
        return kept;
    for (QWidget *widget : _child->findChildren<QWidget *>())
        if (widget->property("skeletonKeep").toBool())
            kept << widget;
    return kept;
}

// Walks down from `widget` and stops at kept elements, leaving them untouched. For a page with a
// header (title and kept button) and a body, page and header are only descended into because they
// hold the button, while title and body each get an opacity effect.
void AppSkeleton::hideAround(QWidget *widget, const QList<QWidget *> &kept)
{
    if (kept.contains(widget))
        return;
    const bool holdsKept = std::any_of(kept.begin(), kept.end(), [widget](QWidget *k) { return widget->isAncestorOf(k); });
    // A branch without kept elements goes as a whole, unless it already has an
    // effect of its own (a shadow): then its children go one by one.
    if (!holdsKept && !widget->graphicsEffect()) {
        auto *hide = new QGraphicsOpacityEffect(widget);
        hide->setOpacity(0.0);
        widget->setGraphicsEffect(hide);
        _hiddenBranches << widget;
        return;
    }
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow())
            hideAround(child, kept);
    }
}

void AppSkeleton::showHidden()
{
    // Only effects placed by hideAround are removed here: it lists a widget only after finding it
    // without an effect. Guarded pointers cover widgets deleted since.
    for (const QPointer<QWidget> &widget : std::as_const(_hiddenBranches))
        if (widget)
            widget->setGraphicsEffect(nullptr);
    _hiddenBranches.clear();
}

void AppSkeleton::updateVeilMask()
{
    QRegion open;
    // The watched list also holds plain ancestors, so the property picks out the kept elements.
    // Each one cuts its rectangle from the veil: outside a widget's mask nothing is painted and
    // clicks go to what lies beneath.
    for (const QPointer<QWidget> &watched : std::as_const(_watched))
        if (watched && watched->property("skeletonKeep").toBool() && watched->isVisibleTo(this))
            open += QRect(watched->mapTo(this, QPoint(0, 0)), watched->size());
    if (open.isEmpty())
        _veil->clearMask();
    else
        _veil->setMask(QRegion(_veil->rect()) - open);
}

void AppSkeleton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void AppSkeleton::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

QLinearGradient AppSkeleton::shimmer(const QSizeF &size, double phase)
{
    const AppPalette &palette = AppPalette::current();
    // Alignment (-1, -0.3) .. (1, 0.3) in a box of `size`, slid horizontally
    // by one box width per half period so the highlight crosses once.
    const double shift = (phase * 2.0 - 1.0) * size.width();
    // Alignment runs from -1 to 1, so -0.3 becomes (1 - 0.3) / 2 = 0.35 of the height and 0.3
    // becomes 0.65. In a 200 by 100 box, phase 0 starts the gradient at x = -200, phase 0.5 at 0
    // and phase 1 at 200; at both ends the highlight is outside the box, so the loop restarts
    // without a visible jump.
    const QPointF start(0 + shift, size.height() * 0.35);
    const QPointF end(size.width() + shift, size.height() * 0.65);
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0.1, palette.surfaceMuted);
    gradient.setColorAt(0.3, palette.surface);
    gradient.setColorAt(0.4, palette.surfaceMuted);
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

QPainterPath AppSkeleton::placeholderShapes() const
{
    QPainterPath shapes;
    // Overlapping shapes stay filled; the default odd-even rule would leave holes where two of
    // them cross.
    shapes.setFillRule(Qt::WindingFill);
    if (_child)
        collect(_child, shapes);
    return shapes;
}

QList<QPair<QRectF, double>> AppSkeleton::placeholderFrames() const
{
    QList<QPair<QRectF, double>> frames;
    if (!_child)
        return frames;
    QList<QWidget *> all{_child};
    all += _child->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(all)) {
        const QVariant radius = widget->property("skeletonFrame");
        // Visibility is asked relative to the child's parent, so the answer holds even while the
        // skeleton itself is not on screen.
        if (radius.isValid() && widget->isVisibleTo(_child->parentWidget()))
            frames << qMakePair(QRectF(widget->mapTo(const_cast<AppSkeleton *>(this), QPoint(0, 0)), widget->size()),
                                radius.toDouble());
    }
    return frames;
}

// Adds the shapes of `widget` and what it contains, in this widget's coordinates. Leaving early
// drops the whole subtree, and a container with visible children adds no shape of its own, only
// theirs.
void AppSkeleton::collect(QWidget *widget, QPainterPath &shapes) const
{
    if (!widget->isVisibleTo(_child->parentWidget()) || widget->property("skeletonIgnore").toBool()
        || widget->property("skeletonKeep").toBool())
        return;
    const QPoint origin = widget->mapTo(const_cast<AppSkeleton *>(this), QPoint(0, 0));
    if (auto *line = qobject_cast<TextLine *>(widget)) {
        // A bar per line, as tall as the font, centred in the line box.
        const double barHeight = qMin(line->style().lineHeight(), line->style().size());
        // With a line height of 24 and a font size of 16, the bar is 16 tall and starts 4 below
        // the top of a 24 px line.
        for (const QRectF &r : line->lineRects()) {
            const QRectF bar(r.left() + origin.x(), r.top() + origin.y() + (r.height() - barHeight) / 2, r.width(),
                             barHeight);
            shapes.addRoundedRect(bar, 4, 4);
        }
        return;
    }
    if (qobject_cast<AppAvatar *>(widget)) {
        shapes.addEllipse(QRectF(origin, widget->size()));
        return;
    }
    QList<QWidget *> children;
    if (!widget->property("skeletonLeaf").toBool()) {
        for (QObject *object : widget->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && child->isVisibleTo(widget))
                children << child;
        }
    }
    // Reached by marked leaves, by widgets without children and by containers whose children are
    // all hidden.
    if (children.isEmpty()) {
        const QVariant radius = widget->property("skeletonRadius");
        // Without a radius of its own a box gets at most 8, and never more than half its height: 8
        // at 40 px tall, 5 at 10 px.
        const double r = radius.isValid() ? radius.toDouble() : qMin(8.0, widget->height() / 2.0);
        shapes.addRoundedRect(QRectF(origin, widget->size()), r, r);
        return;
    }
    for (QWidget *child : std::as_const(children))
        collect(child, shapes);
}

#include "moc_app_skeleton.cpp"
