/*
 * Builds a chat bubble's outline for a given size and paints it twice, first as a shadow and then
 * as the fill.
 */
#include "ui/views/chat/chat_thread/chat_bubble_painter.h"

#include <QPainter>
#include <QTransform>

QPainterPath ChatBubblePainter::shape(const QSizeF &size) const
{
    // Drawn as an own bubble (tail at the right) and mirrored for the others.
    const double w = size.width();
    const double h = size.height();
    // The radius is at most half the shorter side of the body, so opposite corners cannot overlap.
    // A 100 by 16 bubble has a 92-wide body and gets radius 8; at 100 by 40 it gets the full 10.
    const double r = std::min(kRadius, std::min(w - kTailWidth, h) / 2);
    const double right = w - kTailWidth;
    QPainterPath path;
    path.moveTo(r, 0);
    if (_tail) {
        path.lineTo(w, 0);
        path.quadTo(right, 4, right, 10);
    } else {
        path.lineTo(right - r, 0);
        path.quadTo(right, 0, right, r);
    }
    path.lineTo(right, h - r);
    path.quadTo(right, h, right - r, h);
    path.lineTo(r, h);
    path.quadTo(0, h, 0, h - r);
    path.lineTo(0, r);
    path.quadTo(0, 0, r, 0);
    path.closeSubpath();
    if (_own)
        return path;
    QTransform mirror;
    // Together these map x to w - x: at width 100 the body's edge at 92 lands on 8 and the tail's
    // tip on 0.
    mirror.translate(w, 0);
    mirror.scale(-1, 1);
    return mirror.map(path);
}

void ChatBubblePainter::paint(QPainter &painter, const QSizeF &size) const
{
    const QPainterPath path = shape(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_shadow);
    painter.drawPath(path.translated(0, 1));
    painter.setBrush(_fill);
    painter.drawPath(path);
    painter.restore();
}

bool ChatBubblePainter::shouldRepaint(const ChatBubblePainter &old) const
{
    return old._fill != _fill || old._shadow != _shadow || old._own != _own || old._tail != _tail;
}
