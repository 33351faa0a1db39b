/*
 * Fills a box with clipped, translucent diagonal lines, and draws nothing for an empty one.
 */
#include "ui/widgets/agenda/hatch_painter.h"

#include <QPainter>
#include <QPen>

#include <cmath>

void HatchPainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor color = _color;
    color.setAlphaF(color.alphaF() * 0.6);
    QPen pen(color, _stroke / std::sqrt(2.0));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    // Spacing along the x axis: a distance of 6 across lines at 45 degrees is about 8.49 here.
    const double step = (_stroke + _gap) * std::sqrt(2.0);
    // Starting at -h puts the first line through the top-left corner.
    for (double x = -h; x < w + h; x += step)
        painter.drawLine(QPointF(x, h), QPointF(x + h, 0));
    painter.restore();
}
