#pragma once

#include "app_export.h"

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

class QPainter;

// The compact thread's bubble: rounded, with an 8-wide strip free on the
// sender's side (right for own messages); the first bubble of a group turns
// its top corner on that side into a small tail. Painted once a pixel lower
// in the shadow colour, then in place.
class APP_EXPORT ChatBubblePainter
{
public:
    static constexpr double kTailWidth = 8;
    static constexpr double kRadius = 10;

    ChatBubblePainter(QColor fill, QColor shadow, bool own, bool tail)
        : _fill(fill), _shadow(shadow), _own(own), _tail(tail)
    {
    }

    QPainterPath shape(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    // Repaint only when an input changed.
    bool shouldRepaint(const ChatBubblePainter &old) const;

private:
    QColor _fill;
    QColor _shadow;
    bool _own;
    bool _tail;
};
