#include "ui/widgets/common/scroll_reveal.h"

#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace {

// The scroll areas whose content holds `widget`, the innermost first.
QList<QScrollArea *> scrollAreasRound(const QWidget *widget)
{
    QList<QScrollArea *> areas;
    for (QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (area && area->widget() && (area->widget() == widget || area->widget()->isAncestorOf(widget)))
            areas << area;
    }
    return areas;
}

// QScrollArea::ensureWidgetVisible's rule, for a rect of the area's content.
void showInArea(QScrollArea *area, QRect target, int margin)
{
    const QRect visible(-area->widget()->pos(), area->viewport()->size());
    if (visible.contains(target))
        return;
    target.adjust(-margin, -margin, margin, margin);
    QScrollBar *across = area->horizontalScrollBar();
    if (target.width() > visible.width())
        across->setValue(target.center().x() - visible.width() / 2);
    else if (target.right() > visible.right())
        across->setValue(target.right() - visible.width());
    else if (target.left() < visible.left())
        across->setValue(target.left());
    QScrollBar *down = area->verticalScrollBar();
    if (target.height() > visible.height())
        down->setValue(target.center().y() - visible.height() / 2);
    else if (target.bottom() > visible.bottom())
        down->setValue(target.bottom() - visible.height());
    else if (target.top() < visible.top())
        down->setValue(target.top());
}

} // namespace

void revealInScrollAreas(QWidget *widget, const QRect &rect, int margin)
{
    if (!widget || rect.height() <= 0)
        return;
    QList<QScrollArea *> inside;
    for (QScrollArea *area : scrollAreasRound(widget)) {
        QWidget *content = area->widget();
        QRect target(widget->mapTo(content, rect.topLeft()), rect.size());
        // What the areas inside show of it (all of their view when they
        // show none of it).
        for (QScrollArea *inner : std::as_const(inside)) {
            const QRect shown(inner->viewport()->mapTo(content, QPoint(0, 0)), inner->viewport()->size());
            const QRect part = target & shown;
            target = part.isEmpty() ? shown : part;
        }
        showInArea(area, target, margin);
        inside << area;
    }
}

QRect focusRectOf(const QWidget *widget)
{
    if (!widget)
        return {};
    // A widget tells where its focus sits by its input method cursor, as
    // Qt's scroll area asks it; the default answer is the whole widget's.
    const QRect micro = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect plain = widget->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return micro != plain && micro.height() > 0 ? micro : widget->rect();
}
