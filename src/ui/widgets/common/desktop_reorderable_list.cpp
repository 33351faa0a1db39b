/*
 * Stacks keyed items vertically and lets one be dragged to a new place. During a drag the item
 * follows the pointer while the others leave a gap at the drop position; startDrag, dragTo and
 * endDrag must come in that order, and the latter two do nothing without a drag. The list never
 * reorders its own items: it reports the move through onReorder, and a new order shows after a
 * rebuild.
 */
#include "ui/widgets/common/desktop_reorderable_list.h"

#include <QGraphicsDropShadowEffect>

#include <cmath>

namespace {

// The lifted look of the item being dragged, the same in both themes.
void lift(QWidget *item)
{
    auto *shadow = new QGraphicsDropShadowEffect(item);
    shadow->setColor(QColor(0x13, 0x22, 0x1C, 31));
    shadow->setOffset(0, 6);
    shadow->setBlurRadius(16);
    // The item takes ownership of the effect, so clearing it in endDrag also deletes the shadow.
    item->setGraphicsEffect(shadow);
    item->raise();
}

} // namespace

DesktopReorderableList::DesktopReorderableList(Params params, QWidget *parent)
    : ResponsiveBox(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("desktop-reorderable-list"));
    rebuild();
}

void DesktopReorderableList::setItemCount(int count)
{
    _params.itemCount = count;
    rebuild();
}

void DesktopReorderableList::rebuild()
{
    // Widgets are matched by key, so an item that moved keeps its widget and the state inside it.
    // Without keyOf the position is the key.
    QHash<QString, QWidget *> previous;
    for (qsizetype i = 0; i < _items.size(); ++i)
        if (_items[i])
            previous.insert(_keys[i], _items[i]);
    QList<QPointer<QWidget>> items;
    QStringList keys;
    for (int i = 0; i < _params.itemCount; ++i) {
        const QString key = _params.keyOf ? _params.keyOf(i) : QString::number(i);
        // Taking the match out leaves in `previous` only the widgets whose keys no longer occur.
        // The builder may update and return the existing widget or supply another, which replaces
        // it.
        QWidget *existing = previous.take(key);
        QWidget *item = _params.itemBuilder ? _params.itemBuilder(i, existing) : existing;
        if (existing && item != existing)
            existing->deleteLater();
        if (!item)
            continue;
        // Re-parenting a widget hides it and sends it parent events: only
        // new items are adopted.
        if (item->parentWidget() != this)
            item->setParent(this);
        if (item->isHidden())
            item->show();
        items.append(item);
        keys.append(key);
    }
    // Parts whose keys are gone leave the list.
    for (QWidget *gone : std::as_const(previous)) {
        // Deletion waits for the event loop, so the widget is hidden at once.
        gone->hide();
        gone->deleteLater();
    }
    _items = items;
    _keys = keys;
    _dragIndex = -1;
    _dropIndex = -1;
    updateGeometry();
    relayout();
}

QWidget *DesktopReorderableList::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items[index].data() : nullptr;
}

QString DesktopReorderableList::keyAt(int index) const
{
    return _keys.value(index);
}

int DesktopReorderableList::preferredWidth() const
{
    int width = 0;
    for (const auto &item : _items)
        if (item)
            width = qMax(width, widthOf(item));
    return width;
}

int DesktopReorderableList::arrange(int width, bool apply) const
{
    const int gap = int(std::lround(_params.gap));
    int y = 0;
    const int dragged = _dragIndex;
    const int draggedHeight = dragged >= 0 ? heightOf(_items[dragged], width) : 0;
    int slot = 0;
    for (qsizetype i = 0; i < _items.size(); ++i) {
        if (i == dragged)
            continue;
        // Slots count the items other than the dragged one. With three items of 40, a gap of 10,
        // and the first dragged to slot 1, the second lies at 0, the third at 100, and the space
        // at 50 stays open.
        if (dragged >= 0 && slot == _dropIndex)
            y += draggedHeight + gap;
        const int height = heightOf(_items[i], width);
        if (apply)
            place(_items[i], QRect(0, y, width, height));
        y += height + gap;
        ++slot;
    }
    if (dragged >= 0) {
        // A drop after the last item matches no slot inside the loop, so its space is added here.
        if (slot == _dropIndex)
            y += draggedHeight + gap;
        if (apply)
            place(_items[dragged], QRect(0, _dragTop, width, draggedHeight));
    }
    // Each item added a gap after itself; the last one is taken back.
    return _items.isEmpty() ? 0 : y - gap;
}

int DesktopReorderableList::targetFor(int draggedTop) const
{
    const int gap = int(std::lround(_params.gap));
    const int draggedCentre = draggedTop + heightOf(_items[_dragIndex], width()) / 2;
    int y = 0;
    int target = 0;
    for (qsizetype i = 0; i < _items.size(); ++i) {
        if (i == _dragIndex)
            continue;
        const int height = heightOf(_items[i], width());
        // Positions are computed as if the dragged item were absent, so the open space cannot
        // influence the target. In the example above, a dragged top of 35 has its centre at 55:
        // past the second item's 20 but not the third's 70, so the target is 1.
        if (y + height / 2 < draggedCentre)
            ++target;
        y += height + gap;
    }
    return target;
}

void DesktopReorderableList::startDrag(int index, const QPoint &globalPos)
{
    QWidget *item = itemAt(index);
    if (!item || isDragging())
        return;
    _dragIndex = index;
    _dropIndex = index;
    _dragTop = item->y();
    // Remembers where the item was grabbed, so it does not jump: grabbed 15 below its top, it
    // stays 15 above the pointer.
    _grabOffset = mapFromGlobal(globalPos).y() - item->y();
    lift(item);
    relayout();
}

void DesktopReorderableList::dragTo(const QPoint &globalPos)
{
    if (!isDragging())
        return;
    _dragTop = mapFromGlobal(globalPos).y() - _grabOffset;
    _dropIndex = targetFor(_dragTop);
    relayout();
}

void DesktopReorderableList::endDrag()
{
    if (!isDragging())
        return;
    const int from = _dragIndex;
    const int to = _dropIndex;
    if (QWidget *item = itemAt(from))
        item->setGraphicsEffect(nullptr);
    // The drag is over before the callback runs, so the callback may rebuild the list. `to` is the
    // index after removal: moving A behind B in A, B, C reports 0 and 1.
    _dragIndex = -1;
    _dropIndex = -1;
    relayout();
    if (from != to && _params.onReorder)
        _params.onReorder(from, to);
}

void DesktopReorderableList::moveBy(int index, int delta)
{
    const int to = index + delta;
    // Moves past either end are ignored, not clamped, and so are moves during a drag.
    if (index < 0 || index >= itemCount() || to < 0 || to >= itemCount() || isDragging())
        return;
    if (_params.onReorder)
        _params.onReorder(index, to);
}

#include "moc_desktop_reorderable_list.cpp"
