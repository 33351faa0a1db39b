#include "ui/widgets/recording/thin_progress_bar.h"

#include <QPainter>

#include <algorithm>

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
    update();
}

void ThinProgressBar::paintEvent(QPaintEvent *)
{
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
