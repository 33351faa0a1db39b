/*
 * Cuts a rounded outline into dashes and strokes each one as its own polyline. paint builds the
 * path with outline, passes it to dashes and draws the pieces; both steps can also be called
 * without a painter.
 */
#include "ui/widgets/patients/dashed_border_painter.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>

DashedBorderPainter::DashedBorderPainter(ThemeColor color, double radius, double strokeWidth, double dash, double gap)
    : _color(color), _radius(radius), _strokeWidth(strokeWidth), _dash(dash), _gap(gap)
{
}

QPainterPath DashedBorderPainter::outline(const QSizeF &size) const
{
    // The path runs along the stroke's middle, so box and radius shrink by half the stroke. A size
    // of 40 with stroke 1.5 and radius 20 gives a box of 38.5 and a radius of 19.25, still a
    // circle. The lower limits of 0 keep the clamp's range valid when the size is smaller than the
    // stroke.
    const double half = _strokeWidth / 2;
    const QRectF box(half, half, std::max(0.0, size.width() - _strokeWidth), std::max(0.0, size.height() - _strokeWidth));
    const double radius = std::clamp(_radius - half, 0.0, std::min(box.width(), box.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

QList<QPolygonF> DashedBorderPainter::dashes(const QPainterPath &outline, double dash, double gap)
{
    QList<QPolygonF> out;
    // Returning here also keeps the period above zero; otherwise the loop over the starts would
    // never advance.
    if (dash <= 0)
        return out;
    const double period = dash + std::max(0.0, gap);
    for (QPolygonF contour : outline.toSubpathPolygons()) {
        if (contour.size() < 2)
            continue;
        if (contour.first() != contour.last())
            contour.append(contour.first());
        // Distances along the contour where each point lies.
        QList<double> at{0};
        for (int i = 1; i < contour.size(); ++i)
            at.append(at.last() + QLineF(contour[i - 1], contour[i]).length());
        const double length = at.last();
        // Finds the point at distance `d`, moving `segment` forward only, so calls that share a
        // segment must come with growing distances. A segment of no length yields its first point
        // instead of a division by zero.
        const auto pointAt = [&](double d, int &segment) {
            while (segment + 1 < contour.size() - 1 && at[segment + 1] < d)
                ++segment;
            const double span = at[segment + 1] - at[segment];
            const double t = span > 0 ? (d - at[segment]) / span : 0;
            return contour[segment] + (contour[segment + 1] - contour[segment]) * t;
        };
        int segment = 0;
        // With dash 3, gap 2.5 and a length of 12 the starts are 0, 5.5 and 11, and the last dash
        // is cut short at 12.
        for (double start = 0; start < length; start += period) {
            const double end = std::min(start + dash, length);
            QPolygonF piece;
            piece.append(pointAt(start, segment));
            int inner = segment;
            // The contour's own points before the dash's end are kept, so a dash bends round a
            // corner instead of cutting across it.
            for (int i = segment + 1; i < contour.size() && at[i] < end; ++i) {
                piece.append(contour[i]);
                inner = i;
            }
            int endSegment = inner;
            piece.append(pointAt(end, endSegment));
            out.append(piece);
        }
    }
    return out;
}

void DashedBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    QPen pen(_color.resolve(), _strokeWidth);
    // Qt's default square cap would lengthen each dash by half the stroke at both ends and eat
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF &piece : dashes(outline(size), _dash, _gap))
        painter.drawPolyline(piece);
    painter.restore();
}

bool DashedBorderPainter::shouldRepaint(const DashedBorderPainter &old) const
{
    return !(old._color == _color) || old._radius != _radius || old._strokeWidth != _strokeWidth;
}
