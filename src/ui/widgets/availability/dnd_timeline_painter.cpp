/*
 * Paints the day track in layers inside a rounded clip: background, hatch, solid ranges and hour
 * ticks. The order matters, as each layer covers the one before and the ticks must stay visible
 * over a filled range.
 */
#include "ui/widgets/availability/dnd_timeline_painter.h"

#include "time/time_of_day.h"

#include <QPainter>
#include <QPainterPath>

void DndTimelinePainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, w, h), kRadius, kRadius);
    painter.fillPath(box, backgroundColor);
    painter.setClipPath(box);

    painter.setPen(QPen(hatchColor, 1));
    // Each line leans right by the track's height, so starting at -h fills the left corner too.
    for (double x = -h; x < w; x += kHatchStep)
        painter.drawLine(QPointF(x, h), QPointF(x + h, 0));

    // Solid fills and ticks stay on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const models::TimeRange &range : ranges) {
        const std::optional<int> start = time_of_day::tryParseHm(range.start);
        const std::optional<int> end = time_of_day::tryParseHm(range.end);
        if (!start || !end || *start >= *end)
            continue;
        // On a track 240 wide, 08:00 to 14:00 is 480 to 840 minutes and fills from 80 to 140.
        painter.fillRect(QRectF(QPointF(xOf(*start, w), 0), QPointF(xOf(*end, w), h)), receiveColor);
    }
    for (const int hour : {6, 12, 18}) {
        const double x = hour * w / 24.0;
        painter.fillRect(QRectF(x, 0, 1, h), tickColor);
    }
    painter.setClipping(false);
    painter.restore();
}
