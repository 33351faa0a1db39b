/*
 * Gives a list that paints its own items a keyboard cursor. An event filter on the list turns
 * focus and key events into an item index, and moveTo() carries a move through: it clamps the
 * index, scrolls the item into view, places the ring and tells the accessibility layer. The index
 * outlives a loss of focus, and a separate flag holds whether the ring may show. The count and
 * rect functions are called unchecked, so they must be given; layOut and choose may be empty.
 */
#include "ui/widgets/common/painted_list_keys.h"

#include "core/input_modality.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/focus_ring.h"
#include "ui/widgets/common/scroll_reveal.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The scroll area the list scrolls in: the nearest one whose content holds it.
QScrollArea *scrollAreaOf(const QWidget *list)
{
    // Climbs on past a scroll area that holds the list outside its content widget, since scrolling
    // that one would not move the list.
    for (QWidget *up = list ? list->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget()
            && (area->widget() == list || area->widget()->isAncestorOf(list)))
            return area;
    return nullptr;
}

constexpr int kRevealRoom = 12;

} // namespace

PaintedListKeys::PaintedListKeys(QWidget *list, Params params) : QObject(list), _list(list), _params(std::move(params))
{
    core::InputModality::install();
    // Tab reaches the list; a click on an item does what the item does and
    // leaves the focus where the person works.
    list->setFocusPolicy(Qt::TabFocus);
    list->installEventFilter(this);
}

PaintedListKeys::~PaintedListKeys()
{
    // The ring's pointer is null if the ring went first, and deleting null does nothing.
    delete _ring;
}

bool PaintedListKeys::showsRing() const
{
    // Asks the count afresh, as the list may have shrunk: with _current at 7 and 5 items left
    // there is no ring.
    return _list && _keyboard && _list->hasFocus() && _list->isVisible() && _current >= 0
           && _current < _params.count();
}

void PaintedListKeys::takeFocus()
{
    if (!_list || _params.count() <= 0)
        return;
    // Set before the focus, because FocusIn keeps an index that is in range and would otherwise
    // pick one itself. The moveTo() below still matters when the list already had the focus and no
    // FocusIn comes.
    _current = 0;
    _list->setFocus(Qt::TabFocusReason);
    moveTo(0);
}

void PaintedListKeys::reset()
{
    // With no current item the next FocusIn picks one afresh, and Down starts at item 0.
    _current = -1;
    if (_ring)
        _ring->follow();
}

void PaintedListKeys::moveTo(int index)
{
    const int count = _params.count();
    if (count <= 0)
        return;
    _current = std::clamp(index, 0, count - 1);
    _keyboard = true;
    // Before the ring is placed, since laying out and scrolling can both change where the item
    // lies.
    reveal();
    if (!_ring) {
        // The callbacks go through a guarded pointer, so a ring that asks after this object is
        // gone gets an empty shape and no wish to show.
        const QPointer<PaintedListKeys> self(this);
        _ring = new FocusRing(_list, {.shape =
                                          [self] {
                                              QPainterPath shape;
                                              if (!self || self->_current < 0)
                                                  return shape;
                                              const QRect box = self->_params.rect(self->_current);
                                              if (!box.isEmpty())
                                                  shape.addRoundedRect(QRectF(box), self->_params.radius,
                                                                       self->_params.radius);
                                              return shape;
                                          },
                                      .color = [] { return ThemeColor(PaletteRole::text).resolve(); },
                                      .wanted = [self] { return self && self->showsRing(); },
                                      .clip = [self] { return self ? self->viewRect() : QRect(); }});
    }
    _ring->follow();
    _ring->update();
    announce();
}

QRect PaintedListKeys::viewRect() const
{
    if (!_list)
        return {};
    QScrollArea *area = scrollAreaOf(_list);
    if (!area)
        return _list->rect().adjusted(-8, -8, 8, 8);
    // The part of the list in view, and room for the ring at its sides.
    const QWidget *viewport = area->viewport();
    // The viewport is an ancestor of the list here, as mapFrom() requires. A list at the content's
    // origin, scrolled down by 200 in a 300 by 400 viewport, gives (0, 200, 300, 400), then 8 more
    // on the left and right.
    const QRect shown(_list->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return shown.adjusted(-8, 0, 8, 0);
}

void PaintedListKeys::reveal()
{
    if (!_list || _current < 0)
        return;
    // Must run before the rectangle is asked for, which may rest on an estimate until then.
    if (_params.layOut)
        _params.layOut(_current);
    const QRect box = _params.rect(_current);
    if (box.isEmpty())
        return;
    // In the list's own area and in every area round it: a transcript in a
    // panel of a page keeps the item in the panel's view, and the page keeps
    // that part of the panel in the window.
    revealInScrollAreas(_list, box, kRevealRoom);
}

void PaintedListKeys::announce()
{
    if (!_list || _current < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(_list, QAccessible::Focus);
    // The child number is the item's index, so the list's accessible children must be numbered in
    // the same order.
    event.setChild(_current);
    QAccessible::updateAccessibility(&event);
}

// Expects items ordered from top to bottom and counts one that is partly scrolled off: with the
// view's top at 200 and items 150 high, item 1 (150 to 299) is the answer.
int PaintedListKeys::firstInView() const
{
    const int count = _params.count();
    const QRect view = viewRect();
    for (int i = 0; i < count; ++i) {
        const QRect box = _params.rect(i);
        if (!box.isEmpty() && box.bottom() >= view.top())
            return i;
    }
    return 0;
}

bool PaintedListKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _list)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const int count = _params.count();
        if (count > 0) {
            // Coming back to the list keeps the earlier item if it still exists. Otherwise
            // Shift+Tab enters at the last item and other ways at the first in view.
            if (_current < 0 || _current >= count)
                _current = reason == Qt::BacktabFocusReason ? count - 1 : firstInView();
            _keyboard = core::InputModality::keyboardFocus(_list, reason);
            if (_keyboard)
                moveTo(_current);
        }
        break;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        // The index stays for the next focus; showsRing() tests focus and visibility itself.
        if (_ring)
            _ring->follow();
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const int count = _params.count();
        // The keypad modifier is let through so that the keypad's arrows and Enter work; a key
        // with Shift, Ctrl or Alt goes on to the list.
        if (count <= 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            break;
        // A usable index even when _current is -1 or past the end.
        const int at = std::clamp(_current, 0, count - 1);
        switch (key->key()) {
        case Qt::Key_Down:
            moveTo(_current < 0 ? 0 : std::min(at + 1, count - 1));
            return true;
        case Qt::Key_Up:
            // With no current item `at` is 0 as well, but then Up selects the first item instead
            // of leaving the list.
            if (at == 0 && _current >= 0) {
                emit leftAtTop();
                return true;
            }
            moveTo(std::max(at - 1, 0));
            return true;
        case Qt::Key_Home:
            moveTo(0);
            return true;
        case Qt::Key_End:
            moveTo(count - 1);
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            // About a view's height on: the item that then lies where this one is.
            const bool down = key->key() == Qt::Key_PageDown;
            // A view 400 high gives 400 - 24 = 376. From item 0 with items 100 high, the tops at
            // 100, 200 and 300 are within reach and 400 is not, so Page Down lands on item 3.
            const int page = std::max(1, viewRect().height() - 2 * kRevealRoom);
            const QRect from = _params.rect(at);
            int to = at;
            while (down ? to + 1 < count : to > 0) {
                const QRect next = _params.rect(down ? to + 1 : to - 1);
                if (next.isEmpty() || std::abs(next.top() - from.top()) > page)
                    break;
                to += down ? 1 : -1;
            }
            // Moves one step even when the neighbour is further than a page or not laid out;
            // moveTo() clamps at the ends.
            moveTo(to == at ? (down ? at + 1 : at - 1) : to);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (_current >= 0 && _current < count) {
                _keyboard = true;
                const int chosen = _current;
                // Choosing may close the list (a picker answers), this object with it.
                const std::function<void(int)> choose = _params.choose;
                if (choose)
                    choose(chosen);
            }
            // No member may be touched after choose(), as this object may be gone. The key is
            // consumed even when no item is current.
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_painted_list_keys.cpp"
