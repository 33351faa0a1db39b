/*
 * Paints a chevron rotated by _turn, a fraction from 0 to 1. setOpen either jumps to the target or
 * runs an animation towards it, and both ways pass through setTurn, which stores the value,
 * repaints and emits turned.
 */
#include "ui/widgets/common/turning_chevron.h"

#include "core/motion.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"

#include <QPainter>
#include <QVariantAnimation>

TurningChevron::TurningChevron(int size, QWidget *parent) : QWidget(parent), _size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TurningChevron::setOpen(bool open, bool animate)
{
    // The old animation has to stop first, or two would write _turn at once. It deletes itself
    // when stopped, and the QPointer then becomes null.
    if (_animation) {
        _animation->stop();
        _animation->deleteLater();
    }
    const double target = open ? 1.0 : 0.0;
    const int duration = animate ? core::Motion::duration(kTurnMs) : 0;
    if (duration <= 0) {
        setTurn(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    // Starting from _turn avoids a jump: closing at 0.4 runs from 0.4 to 0, still over the full
    // duration.
    animation->setStartValue(_turn);
    animation->setEndValue(target);
    animation->setDuration(duration);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setTurn(value.toDouble()); });
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TurningChevron::setTurn(double turn)
{
    _turn = turn;
    update();
    emit turned(_turn);
}

void TurningChevron::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Moves the origin to the centre and back, so the icon turns in place; a _turn of 0.5 gives 90
    // degrees.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(180.0 * _turn);
    painter.translate(-width() / 2.0, -height() / 2.0);
    AppIcon(LucideIcons::chevronDown).paint(painter, rect().toRectF(), _size, AppPalette::current().textMuted);
}

#include "moc_turning_chevron.cpp"
