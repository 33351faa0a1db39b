/*
 * Paints a background, diagonal lines over it and then the parsed ranges as solid blocks scaled to
 * the given size. Drawing starts at the painter's origin, so callers position and clip it
 * themselves.
 */
#include "ui/widgets/availability/dnd_hatch_painter.h"

#include "time/time_of_day.h"

#include <QPainter>

void DndHatchPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, w, h), backgroundColor);
    painter.setPen(QPen(hatchColor, strokeWidth));
    // Spacing is measured across the 45° lines, so the horizontal step is longer by √2: 6 becomes
    // about 8.49. A step of zero would never end the loop, hence the check.
    const double step = spacing * 1.4142;
    if (step > 0)
        for (double b = -h; b < w + h; b += step)
            painter.drawLine(QPointF(b, h), QPointF(b + h, 0));

    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const models::TimeRange &range : ranges) {
        const std::optional<int> start = time_of_day::tryParseHm(range.start);
        std::optional<int> end = time_of_day::tryParseHm(range.end);
        if (!start || !end)
            continue;
        if (*end == 1439)
            end = 1440;
        if (*start >= *end)
            continue;
        painter.fillRect(QRectF(QPointF(*start * w / 1440.0, 0), QPointF(*end * w / 1440.0, h)), receiveColor);
    }
    painter.restore();
}
