/*
 * Paints one bar per step and sweeps a piece across the current one while it is in progress.
 * setParams stores the values and lets updateAnimation decide whether the animation runs; each
 * tick writes _phase and asks for a repaint, and paintEvent turns segmentState and _phase into
 * fills. Showing and hiding the widget go through updateAnimation again, because visibility is
 * part of that decision.
 */
#include "ui/widgets/common/step_progress.h"

#include "core/motion.h"
#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr double kHeight = 6;
constexpr double kGap = 6;
constexpr int kRunMs = 1800;

} // namespace

StepProgress::StepProgress(Params params, QWidget *parent) : QWidget(parent), _animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(kRunMs);
    // Loops without end; updateAnimation is what stops it.
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _phase = v.toDouble();
        update();
    });
    setParams(params);
}

void StepProgress::setParams(Params params)
{
    _params = params;
    setAccessibleName(QStringLiteral("Paso %1 de %2").arg(_params.current).arg(_params.total));
    updateAnimation();
    update();
}

StepProgress::SegmentState StepProgress::segmentState(int i) const
{
    // With current 2 of 4, bar 1 is full, bar 2 is full or running, and bars 3 and 4 are empty. A
    // current of 0 leaves them all empty.
    if (i < _params.current)
        return SegmentState::full;
    if (i == _params.current)
        return _params.inProgress ? SegmentState::running : SegmentState::full;
    return SegmentState::empty;
}

QRectF StepProgress::segmentRect(int i) const
{
    // At least 1, so a total of 0 does not divide by zero. At width 222 with 4 steps each bar is
    // (222 - 18) / 4 = 51 wide, and the second starts at 57.
    const int total = qMax(1, _params.total);
    const double w = (width() - kGap * (total - 1)) / total;
    return QRectF((i - 1) * (w + kGap), (height() - kHeight) / 2, w, kHeight);
}

bool StepProgress::isRunning() const
{
    return _animation->state() == QAbstractAnimation::Running;
}

void StepProgress::updateAnimation()
{
    const bool run = _params.inProgress && _params.current >= 1 && _params.current <= _params.total && isVisible()
        && core::Motion::enabled();
    // Started only when not yet running, so new params do not throw a sweep back to its beginning.
    if (run && !isRunning())
        _animation->start();
    else if (!run && isRunning())
        _animation->stop();
    // Without animation the piece rests in the middle of its bar, so a step in progress still
    // looks different from a full one.
    if (!run)
        _phase = 0.5;
}

void StepProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void StepProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

QSize StepProgress::sizeHint() const
{
    return QSize(200, int(kHeight));
}

void StepProgress::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= _params.total; ++i) {
        const QRectF bar = segmentRect(i);
        QPainterPath track;
        track.addRoundedRect(bar, kHeight / 2, kHeight / 2);
        painter.fillPath(track, palette.surfaceMuted);
        switch (segmentState(i)) {
        case SegmentState::full:
            painter.fillPath(track, palette.primary);
            break;
        case SegmentState::running: {
            // An indeterminate sweep: a 40 % piece crossing the track.
            const double piece = bar.width() * 0.4;
            // Phase 0 puts the piece just left of the track and phase 1 just past its right end.
            // In a bar 100 wide the piece is 40 and x runs from -40 to 100, with 30 at rest. The
            // clip keeps it off the neighbouring bars.
            const double x = bar.left() - piece + (bar.width() + piece) * _phase;
            painter.save();
            painter.setClipPath(track);
            painter.setBrush(palette.primary);
            painter.drawRoundedRect(QRectF(x, bar.top(), piece, kHeight), kHeight / 2, kHeight / 2);
            painter.restore();
            break;
        }
        case SegmentState::empty:
            break;
        }
    }
}

#include "moc_step_progress.cpp"
