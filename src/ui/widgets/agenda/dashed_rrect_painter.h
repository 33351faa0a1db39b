#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QSizeF>

class QPainter;

// A dashed rounded-rectangle outline: dashes 4 long with gaps of 3, laid by
// hand along the outline (the box shrunk by half the stroke on every side),
// starting where the top edge leaves the top-left corner and running
// clockwise; no dash starts at or beyond the outline's length.
class APP_EXPORT DashedRRectPainter
{
public:
    static constexpr double dashLength = 4;
    static constexpr double gapLength = 3;

    DashedRRectPainter(QColor color, double radius, double strokeWidth)
        : _color(color), _radius(radius), _strokeWidth(strokeWidth)
    {
    }

    void paint(QPainter &painter, QSizeF size) const;
    // The dashes for a box of `size`, each a polyline.
    QList<QPolygonF> dashes(QSizeF size) const;
    // The outline as one closed polyline (arcs flattened), from its start point.
    QPolygonF outline(QSizeF size) const;

    bool shouldRepaint(const DashedRRectPainter &old) const
    {
        return old._color != _color || old._radius != _radius || old._strokeWidth != _strokeWidth;
    }

private:
    void paintDashes(QPainter &painter, QSizeF size) const;

    QColor _color;
    double _radius;
    double _strokeWidth;
};
