#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QList>
#include <QPainterPath>
#include <QSizeF>

class QPainter;

// A dashed rounded outline drawn inside a box: the stroke's outer edge lies on
// the box. The dashes are cut here along each contour, so the last one of a
// contour ends at the contour's end at the latest and none starts at or past it.
class APP_EXPORT DashedBorderPainter
{
public:
    DashedBorderPainter(ThemeColor color, double radius, double strokeWidth, double dash, double gap);

    void paint(QPainter &painter, const QSizeF &size) const;
    // Whether the outline looks different from `old`'s.
    bool shouldRepaint(const DashedBorderPainter &old) const;

    // The outline of a box of `size`, half the stroke inside each side.
    QPainterPath outline(const QSizeF &size) const;
    // The dashes along every closed contour of `outline`, as open polylines.
    static QList<QPolygonF> dashes(const QPainterPath &outline, double dash, double gap);

    ThemeColor color() const { return _color; }
    double radius() const { return _radius; }
    double strokeWidth() const { return _strokeWidth; }

private:
    ThemeColor _color;
    double _radius;
    double _strokeWidth;
    double _dash;
    double _gap;
};
