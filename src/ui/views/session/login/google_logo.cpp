/*
 * Draws the logo from arcs on one circle plus a bar, with each measure derived from the shorter
 * side. The painting is a static method, so it also works on a painter other than the widget's
 * own.
 */
#include "ui/views/session/login/google_logo.h"

#include <QPainter>

#include <cmath>

GoogleLogo::GoogleLogo(int side, QWidget *parent) : QWidget(parent), _side(side)
{
    setFixedSize(side, side);
    setAccessibleName(QString());
}

void GoogleLogo::paint(QPainter &painter, const QSizeF &size)
{
    const double s = std::min(size.width(), size.height());
    const double t = 0.2 * s;
    const QPointF centre(size.width() / 2, size.height() / 2);
    // The pen straddles the circle, so the diameter gives up one stroke width: for a side of 20, t
    // is 4 and d is 16, and the outer edge lands on 20.
    const double d = s - t;
    const QRectF circle(centre.x() - d / 2, centre.y() - d / 2, d, d);
    // Angles from the positive x axis, clockwise on screen; Qt counts
    // counter-clockwise in sixteenths of a degree.
    struct Arc {
        QColor colour;
        double start;
        double sweep;
    };
    const Arc arcs[] = {
        {QColor(0xEA, 0x43, 0x35), -150, 105},
        {QColor(0xFB, 0xBC, 0x05), 150, 60},
        {QColor(0x34, 0xA8, 0x53), 40, 110},
        {QColor(0x42, 0x85, 0xF4), 0, 40},
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Arc &arc : arcs) {
        painter.setPen(QPen(arc.colour, t, Qt::SolidLine, Qt::FlatCap));
        // Negated for Qt's direction: a start of -150 becomes 2400, a sweep of 105 becomes -1680.
        painter.drawArc(circle, int(std::lround(-arc.start * 16)), int(std::lround(-arc.sweep * 16)));
    }
    painter.fillRect(QRectF(centre.x(), centre.y() - t / 2, (s - t / 4) - s / 2, t), QColor(0x42, 0x85, 0xF4));
    painter.restore();
}

void GoogleLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size());
}
