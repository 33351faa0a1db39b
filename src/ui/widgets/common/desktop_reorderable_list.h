#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

#include <QHash>

#include <functional>

// The ordered parts of an editor (template sections, form questions), moved by
// their drag handles only. Items are kept by key: a part being edited stays
// the same widget while it moves. A drop reports the old index and the new one
// counted after the part was taken out; the owner then rebuilds the list in
// the new order. The list does not scroll by itself.
class APP_EXPORT DesktopReorderableList : public ResponsiveBox
{
    Q_OBJECT

public:
    // Builds the item at `index`, or updates `existing` (the widget already
    // shown for that key) and returns it.
    using ItemBuilder = std::function<QWidget *(int index, QWidget *existing)>;

    struct Params {
        int itemCount = 0;
        std::function<QString(int index)> keyOf;
        ItemBuilder itemBuilder;
        std::function<void(int oldIndex, int newIndex)> onReorder;
        double gap = 12;
    };

    explicit DesktopReorderableList(Params params, QWidget *parent = nullptr);

    // Builds the items again for `count` (after a reorder, an addition or a removal).
    void setItemCount(int count);
    void rebuild();
    int itemCount() const { return int(_items.size()); }
    QWidget *itemAt(int index) const;
    QString keyAt(int index) const;

    // Dragging, as the handles drive it (global positions).
    void startDrag(int index, const QPoint &globalPos);
    void dragTo(const QPoint &globalPos);
    void endDrag();
    bool isDragging() const { return _dragIndex >= 0; }
    int dragIndex() const { return _dragIndex; }
    // Where the dragged item would land now.
    int dropIndex() const { return _dropIndex; }
    // Moves an item one place without the mouse.
    void moveBy(int index, int delta);

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    int targetFor(int draggedTop) const;

    Params _params;
    QList<QPointer<QWidget>> _items;
    QStringList _keys;
    int _dragIndex = -1;
    int _dropIndex = -1;
    int _dragTop = 0;
    int _grabOffset = 0;
};
