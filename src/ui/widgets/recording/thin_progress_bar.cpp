#include "ui/widgets/recording/thin_progress_bar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ThinProgressBar::ThinProgressBar(int thickness, ThemeColor color, ThemeColor track, QWidget *parent)
    : QWidget(parent), _thickness(thickness), _color(color), _track(track)
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinProgressBar::setValue(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (qFuzzyCompare(value + 1, _value + 1))
        return;
    _value = value;
    // A bar fed many times a second repaints only once its end has moved by
    // half a pixel (or it fills or empties); the value is kept either way.
    const double fill = width() * value;
    if (std::abs(fill - _paintedFill) < 0.5 && (value > 0) == (_paintedFill > 0) && value < 1.0)
        return;
    _paintedFill = fill;
    update();
}

void ThinProgressBar::paintEvent(QPaintEvent *)
{
    _paintedFill = width() * _value;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    painter.setBrush(_track.resolve());
    painter.drawRoundedRect(QRectF(rect()), r, r);
    if (_value > 0) {
        painter.setBrush(_color.resolve());
        painter.drawRoundedRect(QRectF(0, 0, std::max(width() * _value, double(height())), height()), r, r);
    }
}
