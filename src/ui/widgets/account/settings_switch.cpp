/*
 * Draws the switch from one number, the position, from which the place of the knob and the colours
 * of fill, border and knob are worked out. A tap only reports the opposite value; the knob moves
 * once the owner answers with setParams. The constructor and setParams both end in applyParams,
 * which keeps action, cursor, accessible state and position in step with the params.
 */
#include "ui/widgets/account/settings_switch.h"

#include "core/motion.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

SettingsSwitch::SettingsSwitch(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params)), _animation(new QVariantAnimation(this))
{
    setFixedSize(kWidth, kHeight);
    setAccessibleRole(QAccessible::CheckBox);
    setProperty("skeletonRadius", kHeight / 2);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _position = v.toDouble();
        update();
    });
    _position = _params.value ? 1.0 : 0.0;
    applyParams(false);
}

void SettingsSwitch::setParams(Params params)
{
    // Has to be compared before the params are overwritten, as the old value is gone afterwards.
    const bool moved = params.value != _params.value;
    _params = std::move(params);
    applyParams(moved);
}

void SettingsSwitch::applyParams(bool animate)
{
    if (_params.onChanged) {
        // The value at tap time: the caller may have passed a new one since.
        setAction([this] { _params.onChanged(!_params.value); });
        setCursor(Qt::PointingHandCursor);
    } else {
        setAction({});
        setCursor(Qt::ArrowCursor);
    }
    setAccessibleName(_params.label);
    setAccessibleChecked(_params.value);

    const double target = _params.value ? 1.0 : 0.0;
    // Stopped in either case, or a running animation would go on writing the position after a
    // direct jump. New params with an unchanged value thus end a move at once at its target.
    _animation->stop();
    const int duration = core::Motion::duration(kAnimationMs);
    if (animate && duration > 0) {
        _animation->setDuration(duration);
        // Starts from where the knob is now: switched off again at 0.4, it runs from 0.4 to 0
        // without a jump.
        _animation->setStartValue(_position);
        _animation->setEndValue(target);
        _animation->start();
    } else {
        _position = target;
    }
    update();
}

QRectF SettingsSwitch::knobRect() const
{
    // 46 - 4 - 20 leaves 22 to travel, so the knob's left edge goes from 2 to 24 and its right
    // edge ends at 44. Vertically it is centred, 4 from the top.
    const double travel = kWidth - 2 * kInset - kKnob;
    return QRectF(kInset + travel * _position, (kHeight - kKnob) / 2.0, kKnob, kKnob);
}

QSize SettingsSwitch::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    const QColor fill = lerpColor(palette.surfaceMuted, palette.primary, _position);
    const QColor border = lerpColor(palette.borderStrong, palette.primary, _position);
    const QColor knob = lerpColor(palette.textMuted, palette.onPrimary, _position);

    const QRectF pill(0, 0, kWidth, kHeight);
    QPainterPath shape;
    shape.addRoundedRect(pill, kHeight / 2.0, kHeight / 2.0);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF hairline = pill.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(hairline, hairline.height() / 2, hairline.height() / 2);
    // Painted before the knob, so the veil tints the pill and leaves the knob's colour alone.
    paintStateLayer(painter, shape, palette.text);

    painter.setPen(Qt::NoPen);
    painter.setBrush(knob);
    painter.drawEllipse(knobRect());
    paintFocusRing(painter, shape);
}

#include "moc_settings_switch.cpp"
