#pragma once

#include "app_export.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

// The kit's keyboard focus ring around one element: 2 px wide, 2 px outside
// the element's shape. It cannot be painted by the element itself, whose
// painting is clipped to its own rectangle, so it is a transparent widget laid
// over the element's surroundings: a child of the nearest ancestor with room
// for it (never beyond the content of a scroll area, so it scrolls with the
// element), following the element as it moves, shows and hides. Where that
// ancestor has no room on a side (the first row at the top of a list), the
// ring runs just inside the element on that side, so it shows whole.
class APP_EXPORT FocusRing final : public QWidget
{
public:
    static constexpr double kGap = 2;
    static constexpr double kWidth = 2;

    struct Params {
        // The element's shape, in its own coordinates.
        std::function<QPainterPath()> shape;
        std::function<QColor()> color;
        // Whether the ring is wanted now (the element has keyboard focus).
        std::function<bool()> wanted;
        // Drawn just inside the shape instead of around it: for an element
        // laid over words of a paragraph (a link that wraps), where outside
        // are the neighbouring words the ring must not cover.
        bool inside = false;
        // Where the ring may show, in the element's coordinates; everywhere
        // when not given. A list that paints its own items and scrolls (the
        // ring goes round one item) gives the part of it in view.
        std::function<QRect()> clip = {};
    };

    FocusRing(QWidget *element, Params params);

    QWidget *element() const { return _element; }

    // Places the ring around the element now, or hides it when it is not wanted.
    void follow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void watch(const QList<QWidget *> &between);

    QPointer<QWidget> _element;
    Params _params;
    QList<QPointer<QWidget>> _watched;
};
