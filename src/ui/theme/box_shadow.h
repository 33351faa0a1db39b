#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

// One soft shadow cast by a box: colour, offset, blur radius and spread, in
// logical pixels. The blur radius is twice the Gaussian sigma.
class APP_EXPORT BoxShadow
{
public:
    BoxShadow() = default;
    BoxShadow(QColor color, QPointF offset, double blurRadius, double spreadRadius = 0.0);

    QColor color() const { return _color; }
    QPointF offset() const { return _offset; }
    double blurRadius() const { return _blurRadius; }
    double spreadRadius() const { return _spreadRadius; }

    bool operator==(const BoxShadow &other) const;
    bool operator!=(const BoxShadow &other) const { return !(*this == other); }

    // The shadow at fraction t between two shadows (colours per channel).
    static BoxShadow lerp(const BoxShadow &a, const BoxShadow &b, double t);
    // Pairs the lists element by element; a shadow without a partner fades
    // in or out as if interpolated with a copy of itself at no strength.
    static QList<BoxShadow> lerpList(const QList<BoxShadow> &a, const QList<BoxShadow> &b, double t);

    // Paints the shadow of a rounded box (the box itself is not filled).
    // The blurred mask is cached, so bars and cards can call this per paint.
    void paint(QPainter &painter, const QRectF &box, double radius) const;
    // How far the painted shadow reaches beyond the box on each side.
    double extent() const;

private:
    QColor _color;
    QPointF _offset;
    double _blurRadius = 0.0;
    double _spreadRadius = 0.0;
};

// Channel-wise interpolation of two colours (alpha included), rounded.
APP_EXPORT QColor lerpColor(const QColor &a, const QColor &b, double t);
