/*
 * Draws an on/off switch whose knob slides between its two ends. The value belongs to the caller:
 * a tap only reports the opposite value through onChanged, and the switch moves once the caller
 * sets it. Every setter goes through setParams to applyParams, which steers `_position` from 0
 * (off) to 1 (on), and painting takes both the knob's place and the colours from that number.
 */
#include "ui/widgets/common/app_switch.h"

#include "core/motion.h"
#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

AppSwitch::AppSwitch(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params)), _animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(QAccessible::CheckBox);
    // Read by AppSkeleton for the placeholder box, whose radius would otherwise stop at 8.
    setProperty("skeletonRadius", 16);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _position = v.toDouble();
        update();
    });
    _position = _params.value ? 1.0 : 0.0;
    applyParams(false);
}

void AppSwitch::setParams(Params params)
{
    // Compared before the old params are overwritten. Params with an unchanged value do not
    // animate, and they end a slide under way at its target.
    const bool moved = params.value != _params.value;
    _params = std::move(params);
    applyParams(moved);
}

void AppSwitch::setValue(bool value)
{
    // Working on a copy keeps the label and the callback; onChanged is not called from here.
    Params p = _params;
    p.value = value;
    setParams(std::move(p));
}

void AppSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    Params p = _params;
    p.onChanged = std::move(onChanged);
    setParams(std::move(p));
}

void AppSwitch::applyParams(bool animate)
{
    if (_params.onChanged) {
        // Read the value at tap time: the caller may have updated it since.
        setAction([this] { _params.onChanged(!_params.value); });
    } else {
        setAction({});
    }
    setAccessibleName(_params.label);
    setAccessibleChecked(_params.value);

    const double target = _params.value ? 1.0 : 0.0;
    _animation->stop();
    const int duration = core::Motion::duration(kAnimationMs);
    if (animate && duration > 0) {
        _animation->setDuration(duration);
        // Starts from where the knob is now, so a switch turned back at 0.6 slides from 0.6 to 0
        // without jumping.
        _animation->setStartValue(_position);
        _animation->setEndValue(target);
        _animation->start();
    } else {
        _position = target;
    }
    update();
}

QRectF AppSwitch::trackRect() const
{
    return QRectF(0, kMargin, kTrackWidth, kTrackHeight);
}

QRectF AppSwitch::knobRect() const
{
    const QRectF track = trackRect();
    // 1 px border plus 3 of padding around the 24 px knob.
    const double inset = 4;
    // The way the knob's left edge can move: a track 60 wide would leave 60 - 8 - 24 = 28, putting
    // the knob at 4 + 14 = 18 for position 0.5.
    const double travel = track.width() - 2 * inset - 24;
    return QRectF(track.left() + inset + travel * _position, track.top() + inset, 24, 24);
}

QSize AppSwitch::sizeHint() const
{
    // The margin above and below makes the widget taller than the track it draws.
    return QSize(kTrackWidth, kTrackHeight + 2 * kMargin);
}

void AppSwitch::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    const QColor trackFill = lerpColor(palette.surfaceMuted, palette.primary, _position);
    const QColor trackBorder = lerpColor(palette.borderStrong, palette.primary, _position);
    const QColor knob = lerpColor(palette.borderStrong, palette.onPrimary, _position);

    const QRectF track = trackRect();
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(shape, trackFill);
    painter.setPen(QPen(trackBorder, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards keeps the whole 1 px stroke inside the track.
    const QRectF hairline = track.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(hairline, hairline.height() / 2, hairline.height() / 2);
    // Painted before the knob, so the layer tints the track and the knob stays clear on top.
    paintStateLayer(painter, shape, palette.text);

    painter.setPen(Qt::NoPen);
    painter.setBrush(knob);
    painter.drawEllipse(knobRect());
    paintFocusRing(painter, shape);
}

#include "moc_app_switch.cpp"
