#pragma once

#include "app_export.h"

#include <QColor>
#include <QSizeF>

class QPainter;

// Diagonal hatching at 45 degrees, rising to the right: lines `stroke` wide
// and `stroke + gap` apart measured across them, in the colour at 60 % of its
// opacity, clipped to the box.
class APP_EXPORT HatchPainter
{
public:
    HatchPainter(QColor color, double stroke, double gap) : _color(color), _stroke(stroke), _gap(gap) {}

    void paint(QPainter &painter, QSizeF size) const;

    bool shouldRepaint(const HatchPainter &old) const
    {
        return old._color != _color || old._stroke != _stroke || old._gap != _gap;
    }

private:
    QColor _color;
    double _stroke;
    double _gap;
};
