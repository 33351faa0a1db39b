/*
 * Turns mouse and keyboard input on a small grip into calls on the nearest DesktopReorderableList
 * above it. A left press calls startDrag with the handle's index, moves call dragTo and the
 * release calls endDrag, with _dragging tying the three together. The handlers look the list up
 * when they need it, so the handle stores no pointer to it.
 */
#include "ui/widgets/common/desktop_drag_handle.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/desktop_reorderable_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr char16_t kGripIcon = 0xE0EB;

// Starts at the parent, not at the widget itself, and gives nullptr when no list encloses it.
DesktopReorderableList *enclosingList(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *list = qobject_cast<DesktopReorderableList *>(w))
            return list;
    return nullptr;
}

} // namespace

DesktopDragHandle::DesktopDragHandle(int index, QWidget *parent) : QWidget(parent), _index(index)
{
    setObjectName(QStringLiteral("desktop-drag-handle"));
    setToolTip(QStringLiteral("Arrastrar para reordenar"));
    setAccessibleName(QStringLiteral("Arrastrar para reordenar"));
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(18, 18);
}

void DesktopDragHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppIcon(kGripIcon).paint(painter, rect().toRectF(), 18, AppPalette::current().borderStrong);
}

void DesktopDragHandle::mousePressEvent(QMouseEvent *event)
{
    DesktopReorderableList *list = enclosingList(this);
    // Other buttons, and handles outside a list, go to the base class. _dragging then stays false,
    // so the moves and the release that follow are passed on as well.
    if (event->button() != Qt::LeftButton || !list) {
        QWidget::mousePressEvent(event);
        return;
    }
    // No long press: the drag starts with the press.
    event->accept();
    _dragging = true;
    setCursor(Qt::ClosedHandCursor);
    list->startDrag(_index, event->globalPosition().toPoint());
}

void DesktopDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (DesktopReorderableList *list = enclosingList(this))
        list->dragTo(event->globalPosition().toPoint());
}

void DesktopDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // State and cursor are reset before endDrag, so nothing here touches the handle after the list
    // has been told.
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (DesktopReorderableList *list = enclosingList(this))
        list->endDrag();
}

void DesktopDragHandle::keyPressEvent(QKeyEvent *event)
{
    DesktopReorderableList *list = enclosingList(this);
    // The modifiers must be exactly Alt: Alt+Shift+Up goes to the base class.
    if (list && event->modifiers() == Qt::AltModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        list->moveBy(_index, event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

#include "moc_desktop_drag_handle.cpp"
