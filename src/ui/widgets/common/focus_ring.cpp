#include "ui/widgets/common/focus_ring.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPathStroker>

namespace {

constexpr int kMargin = int(FocusRing::kGap + FocusRing::kWidth) + 1;

bool isScrollContent(const QWidget *widget)
{
    const QWidget *viewport = widget->parentWidget();
    const auto *area = viewport ? qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport;
}

} // namespace

FocusRing::FocusRing(QWidget *element, Params params) : _element(element), _params(std::move(params))
{
    setObjectName(QStringLiteral("focus-ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow()
{
    QWidget *parent = _element ? _element->parentWidget() : nullptr;
    if (!parent || !_element->isVisible() || !_params.wanted()) {
        hide();
        return;
    }
    QRect area = _element->geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin);
    QWidget *host = parent;
    QList<QWidget *> between;
    while (!host->rect().contains(area) && !host->isWindow() && host->parentWidget() && !isScrollContent(host)) {
        between << host;
        area.translate(host->pos());
        host = host->parentWidget();
    }
    if (parentWidget() != host)
        setParent(host);
    watch(between);
    setGeometry(area);
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!_element)
        return;
    const QPointF offset(_element->mapTo(parentWidget(), QPoint(0, 0)) - pos());
    QPainterPath shape = _params.shape().translated(offset);
    if (shape.isEmpty())
        return;
    QPainterPath ring;
    if (_params.inside) {
        QPainterPathStroker edge;
        edge.setWidth(2 * kWidth);
        edge.setJoinStyle(Qt::RoundJoin);
        ring = edge.createStroke(shape).intersected(shape);
    } else {
        // The ring needs gap and width outside the shape; a side of the
        // shape closer than that to the edge of what shows the ring (the top
        // of a list's content) moves in, so the ring runs inside there.
        const double margin = kGap + kWidth;
        QRectF room = QRectF(QPointF(-pos()), QSizeF(parentWidget()->size())).adjusted(margin, margin, -margin, -margin);
        // Where the ring may show is an edge too: the first item of a list
        // that scrolls, at the top of its view, has its ring run inside
        // there rather than lose its top edge.
        if (_params.clip)
            room &= QRectF(_params.clip().translated(offset.toPoint())).adjusted(margin, margin, -margin, -margin);
        if (!room.contains(shape.boundingRect())) {
            QPainterPath within;
            within.addRect(room);
            shape = shape.intersected(within);
        }
        QPainterPathStroker outer;
        outer.setWidth(2 * (kGap + kWidth));
        outer.setJoinStyle(Qt::RoundJoin);
        QPainterPathStroker inner;
        inner.setWidth(2 * kGap);
        inner.setJoinStyle(Qt::RoundJoin);
        ring = outer.createStroke(shape).united(shape).subtracted(inner.createStroke(shape).united(shape));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_params.clip)
        painter.setClipRect(_params.clip().translated(offset.toPoint()));
    painter.fillPath(ring, _params.color());
}

void FocusRing::watch(const QList<QWidget *> &between)
{
    QList<QPointer<QWidget>> next{_element};
    for (QWidget *widget : between)
        next << widget;
    for (const QPointer<QWidget> &old : std::as_const(_watched))
        if (old && !next.contains(old))
            old->removeEventFilter(this);
    for (const QPointer<QWidget> &widget : std::as_const(next))
        if (widget && !_watched.contains(widget))
            widget->installEventFilter(this);
    _watched = next;
}
