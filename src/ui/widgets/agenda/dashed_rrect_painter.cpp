/*
 * Strokes a dashed rounded rectangle by cutting its outline into short polylines. outline()
 * flattens the shape into points, dashes() walks them by distance, and paintDashes() strokes the
 * pieces, while paint() puts PaintTileCache in front of that work.
 */
#include "ui/widgets/agenda/dashed_rrect_painter.h"

#include "ui/widgets/agenda/paint_tile_cache.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kArcSteps = 12;

// Begins at step 1 because the caller has already added the arc's first point. Twelve steps over a
// quarter turn are 7.5 degrees each, and the last lands on toDeg.
void appendArc(QPolygonF &points, QPointF centre, double radius, double fromDeg, double toDeg)
{
    for (int i = 1; i <= kArcSteps; ++i) {
        const double angle = (fromDeg + (toDeg - fromDeg) * i / kArcSteps) * M_PI / 180.0;
        points.append(QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)));
    }
}

} // namespace

QPolygonF DashedRRectPainter::outline(QSizeF size) const
{
    const double inset = _strokeWidth / 2;
    const double left = inset;
    const double top = inset;
    const double right = size.width() - inset;
    const double bottom = size.height() - inset;
    // Half the shorter side is the most two neighbouring arcs can share: a 40 by 20 box with a
    // stroke of 1 leaves 39 by 19, so the radius stops at 9.5.
    const double r = std::clamp(_radius, 0.0, std::min(right - left, bottom - top) / 2);
    // Screen coordinates: y grows downwards, so clockwise runs through rising angles.
    QPolygonF points;
    points.append(QPointF(left + r, top));
    points.append(QPointF(right - r, top));
    if (r > 0)
        appendArc(points, QPointF(right - r, top + r), r, -90, 0);
    points.append(QPointF(right, bottom - r));
    if (r > 0)
        appendArc(points, QPointF(right - r, bottom - r), r, 0, 90);
    points.append(QPointF(left + r, bottom));
    if (r > 0)
        appendArc(points, QPointF(left + r, bottom - r), r, 90, 180);
    points.append(QPointF(left, top + r));
    if (r > 0)
        appendArc(points, QPointF(left + r, top + r), r, 180, 270);
    else
        points.append(QPointF(left, top));
    return points;
}

QList<QPolygonF> DashedRRectPainter::dashes(QSizeF size) const
{
    const QPolygonF line = outline(size);
    // at[i] is the distance along the outline from its start to point i.
    QList<double> at{0.0};
    for (int i = 1; i < line.size(); ++i)
        at.append(at.last() + QLineF(line.at(i - 1), line.at(i)).length());
    const double length = at.last();
    // Moves segment forward to the one holding the distance, so calls sharing a segment variable
    // must come with rising distances. Square corners repeat a point, and the span test avoids
    // dividing by that zero length.
    const auto pointAt = [&](double distance, int &segment) {
        while (segment + 1 < line.size() - 1 && at.at(segment + 1) < distance)
            ++segment;
        const double span = at.at(segment + 1) - at.at(segment);
        const double t = span > 0 ? (distance - at.at(segment)) / span : 0.0;
        return line.at(segment) + (line.at(segment + 1) - line.at(segment)) * t;
    };
    QList<QPolygonF> out;
    int segment = 0;
    // The last dash is cut at the end: a length of 16 gives 0 to 4, 7 to 11 and 14 to 16.
    for (double d = 0; d < length; d += dashLength + gapLength) {
        const double end = std::min(d + dashLength, length);
        QPolygonF dash;
        dash.append(pointAt(d, segment));
        // Outline points inside the dash are added so that it bends round corners; inner follows
        // them while segment stays at the dash's start.
        int inner = segment;
        for (int i = segment + 1; i < line.size() && at.at(i) < end; ++i) {
            dash.append(line.at(i));
            inner = i;
        }
        dash.append(pointAt(end, inner));
        out.append(dash);
    }
    return out;
}

void DashedRRectPainter::paint(QPainter &painter, QSizeF size) const
{
    // Each dash is a stroke of its own; a week of pending requests draws a
    // thousand. Boxes of one size share the drawn outline.
    const QString key = QStringLiteral("dashed-rrect:%1:%2:%3")
                            .arg(QString::number(_color.rgba64(), 16), QString::number(_radius),
                                 QString::number(_strokeWidth));
    // The key holds the colour, radius and stroke, with the size passed beside it; a new field
    // that alters the drawing must join the key.
    PaintTileCache::paint(painter, key, size, [&](QPainter &target) { paintDashes(target, size); });
}

void DashedRRectPainter::paintDashes(QPainter &painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(_color, _strokeWidth);
    // Flat caps keep a dash at its cut length; square ones would add half a stroke at both ends
    // and close the gaps of 3 at a stroke of 3.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF &dash : dashes(size))
        painter.drawPolyline(dash);
    painter.restore();
}
