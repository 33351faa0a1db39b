/*
 * Shows a list pane and a detail pane side by side, or stacked when the width is too small for
 * both. arrange records the applied form in _oneColumn, which the reveal steps read. After a
 * selection, selectAndReveal awaits the action, revealDetail finds the enclosing
 * DesktopListDetail, and reveal queues scrollDetailIntoView. With two columns nothing is scrolled.
 */
#include "ui/widgets/common/desktop_list_detail.h"

#include "core/motion.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

QWidget *makePane(const QString &name, QWidget *parent)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(name);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return pane;
}

// Lets a plain function stand where a task is awaited: co_return makes this a coroutine. The
// function is taken by value, so the task keeps its own copy. An empty one is skipped.
core::Task<> runNow(std::function<void()> action)
{
    if (action)
        action();
    co_return;
}

// The scroll area whose content holds `widget`, or nullptr.
QAbstractScrollArea *enclosingScrollArea(QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            // Only what lies inside the viewport moves with the scroll bar. For a widget elsewhere
            // in the area the search goes on outwards.
            if (area->viewport()->isAncestorOf(widget))
                return area;
        }
    }
    return nullptr;
}

} // namespace

DesktopListDetail::DesktopListDetail(Params params, QWidget *parent) : ResponsiveBox(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-list-detail"));
    _listPane = makePane(QStringLiteral("desktop-list"), this);
    _detailPane = makePane(QStringLiteral("desktop-detail"), this);
    if (params.list)
        _listPane->layout()->addWidget(params.list);
    setDetail(params.detail);
    // Both widgets now belong to the panes. Clearing the pointers keeps _params from holding a
    // stale one after setDetail replaces the detail.
    _params.list = nullptr;
    _params.detail = nullptr;
}

void DesktopListDetail::setDetail(QWidget *detail)
{
    // Passing the current detail again must not delete it, so only a different widget replaces it.
    // The old one goes through deleteLater, as the call may come from one of its own signals.
    if (detail != _detail) {
        if (_detail)
            _detail->deleteLater();
        _detail = detail;
        if (detail)
            _detailPane->layout()->addWidget(detail);
    }
    _detailPane->setVisible(detail != nullptr);
    updateGeometry();
}

bool DesktopListDetail::oneColumnAt(double width) const
{
    // With a list of 300, a detail minimum of 400 and a gap of 20, a width of 719 stacks the panes
    // and 720 puts them side by side.
    return width < _params.listWidth + _params.detailMinWidth + _params.gap;
}

int DesktopListDetail::preferredWidth() const
{
    return int(std::ceil(_params.listWidth + _params.detailMinWidth + _params.gap));
}

int DesktopListDetail::arrange(int width, bool apply) const
{
    const bool oneColumn = oneColumnAt(width);
    const int gap = int(std::lround(_params.gap));
    // Measuring may try other widths, so only a layout that is really applied changes the recorded
    // form.
    if (apply)
        _oneColumn = oneColumn;
    if (!_detail) {
        const int listHeight = heightOf(_listPane, width);
        if (apply)
            place(_listPane, QRect(0, 0, width, listHeight));
        return listHeight;
    }
    if (oneColumn) {
        const int listHeight = heightOf(_listPane, width);
        const int detailHeight = heightOf(_detailPane, width);
        if (apply) {
            place(_listPane, QRect(0, 0, width, listHeight));
            place(_detailPane, QRect(0, listHeight + gap, width, detailHeight));
        }
        return listHeight + gap + detailHeight;
    }
    const int listWidth = int(std::lround(_params.listWidth));
    // The list keeps its set width and the detail takes the rest: at 1000, with a list of 300 and
    // a gap of 20, that is 680.
    const int detailWidth = qMax(0, width - listWidth - gap);
    const int listHeight = heightOf(_listPane, listWidth);
    const int detailHeight = heightOf(_detailPane, detailWidth);
    if (apply) {
        place(_listPane, QRect(0, 0, listWidth, listHeight));
        place(_detailPane, QRect(listWidth + gap, 0, detailWidth, detailHeight));
    }
    return qMax(listHeight, detailHeight);
}

void DesktopListDetail::revealDetail(QWidget *context)
{
    // The search includes `context` itself and stops at the nearest match; without one nothing
    // happens.
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *listDetail = qobject_cast<DesktopListDetail *>(w)) {
            listDetail->reveal();
            return;
        }
    }
}

core::Task<> DesktopListDetail::selectAndReveal(QPointer<QWidget> context, Action action)
{
    if (action)
        co_await action();
    // Checked after the await, because the action may have deleted the widget in the meantime.
    if (context)
        revealDetail(context);
}

DesktopListDetail::Action DesktopListDetail::now(std::function<void()> action)
{
    return [action = std::move(action)] { return runNow(action); };
}

void DesktopListDetail::reveal()
{
    if (!_oneColumn)
        return;
    // Once the new selection's editor has been laid out.
    QMetaObject::invokeMethod(this, &DesktopListDetail::scrollDetailIntoView, Qt::QueuedConnection);
}

void DesktopListDetail::scrollDetailIntoView()
{
    // Tested again, since the layout can change between the queued call and its run.
    if (!_oneColumn || !_detailPane)
        return;
    QAbstractScrollArea *area = enclosingScrollArea(_detailPane);
    if (!area)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // `top` is relative to the viewport and so already reflects the current scroll position. At
    // value 100 with the pane 250 below the viewport's top, the target is 350, or 300 if that is
    // the bar's maximum.
    const int top = _detailPane->mapTo(area->viewport(), QPoint(0, 0)).y();
    const int target = qBound(bar->minimum(), bar->value() + top, bar->maximum());
    if (target == bar->value())
        return;
    const int duration = core::Motion::duration(kRevealMs);
    // Without a positive duration the bar jumps straight to the target.
    if (duration <= 0) {
        bar->setValue(target);
        return;
    }
    // The bar is the animation's parent, so the animation cannot outlive the pointer it captures;
    // DeleteWhenStopped frees it after a normal run.
    auto *animation = new QVariantAnimation(bar);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "moc_desktop_list_detail.cpp"
