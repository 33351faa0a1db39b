#include "ui/widgets/common/day_grid_keys.h"

#include "core/focus_keeper.h"
#include "ui/widgets/common/tap_surface.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>

namespace {
QDate firstOf(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}
} // namespace

DayGridKeys::DayGridKeys(QObject *parent) : QObject(parent) {}

void DayGridKeys::refresh(const QList<TapSurface *> &cells, Month month)
{
    const bool sameMonth = firstOf(month.month) == firstOf(_month.month);
    // A new choice moves the stop to it; otherwise it stays where the
    // arrows left it.
    const bool newChoice = month.selectedDay != _month.selectedDay;
    _cells.clear();
    for (TapSurface *cell : cells) {
        _cells.append(cell);
        cell->installEventFilter(this);
    }
    _month = std::move(month);
    if (!sameMonth || newChoice)
        _stop.reset();
    placeTabStop();
    if (!_pending)
        return;
    // A turn asked by an arrow ends with the next month shown, whichever it
    // is, once it has a day to go to.
    if (_pending->personMoved || (!sameMonth && firstOf(_pending->month) != firstOf(_month.month))) {
        dropPending();
        return;
    }
    if (firstOf(_pending->month) != firstOf(_month.month))
        return;
    const Pending pending = *_pending;
    const int count = int(_cells.size());
    // In line with the day the arrow left: a week on lands on the same weekday.
    const int day = pending.step > 0 ? pending.day : count + pending.day;
    std::optional<int> target = choosable(day) ? std::optional<int>(day) : walk(day, pending.step);
    if (!target)
        target = walk(pending.step > 0 ? 0 : count + 1, pending.step > 0 ? 1 : -1);
    // Nothing to choose yet: the month's days are still to come.
    if (!target)
        return;
    const bool here = focusStillHere();
    dropPending();
    if (here)
        focusDay(*target);
}

TapSurface *DayGridKeys::cellAt(int day) const
{
    if (day < 1 || day > _cells.size())
        return nullptr;
    return qobject_cast<TapSurface *>(_cells.at(day - 1).data());
}

QWidget *DayGridKeys::grid() const
{
    for (const QPointer<QWidget> &cell : _cells)
        if (cell)
            return cell->parentWidget();
    return nullptr;
}

void DayGridKeys::dropPending()
{
    _pending.reset();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DayGridKeys::focusStillHere() const
{
    QWidget *focused = QApplication::focusWidget();
    QWidget *grid = this->grid();
    if (!focused)
        return true;
    if (!grid)
        return false;
    if (focused == grid || grid->isAncestorOf(focused))
        return true;
    return !_pending->personMoved && core::FocusKeeper::scopeOf(focused) == core::FocusKeeper::scopeOf(grid);
}

std::optional<int> DayGridKeys::tabStopDay() const
{
    return _stop;
}

bool DayGridKeys::choosable(int day) const
{
    if (day < 1 || day > _cells.size())
        return false;
    const TapSurface *cell = cellAt(day);
    return cell && cell->hasAction() && cell->isEnabled();
}

std::optional<int> DayGridKeys::walk(int day, int step) const
{
    for (int d = day + step; d >= 1 && d <= _cells.size(); d += step)
        if (choosable(d))
            return d;
    return std::nullopt;
}

void DayGridKeys::placeTabStop()
{
    if (!_stop || !choosable(*_stop)) {
        _stop.reset();
        for (const std::optional<int> &day : {_month.selectedDay, _month.todayDay})
            if (day && choosable(*day)) {
                _stop = day;
                break;
            }
        if (!_stop)
            _stop = walk(0, 1);
    }
    // Only the stop is reached by Tab; the other days still take a click.
    for (int day = 1; day <= _cells.size(); ++day) {
        TapSurface *cell = cellAt(day);
        if (cell && choosable(day))
            cell->setFocusPolicy(_stop == day ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void DayGridKeys::focusDay(int day)
{
    _stop = day;
    placeTabStop();
    if (TapSurface *cell = cellAt(day))
        cell->setFocus(Qt::TabFocusReason);
}

void DayGridKeys::move(int fromDay, int step)
{
    if (const std::optional<int> target = walk(fromDay, step)) {
        focusDay(*target);
        return;
    }
    // The first place past the month on the arrow's line: the same weekday
    // a week on, or the next month's first (last) day.
    const int count = int(_cells.size());
    int past = fromDay + step;
    while (past >= 1 && past <= count)
        past += step;
    turn(step, step > 0 ? past - count : past);
}

void DayGridKeys::turn(int step, int day)
{
    const std::function<void()> action = step > 0 ? _month.onNext : _month.onPrevious;
    if (!action)
        return;
    _pending = Pending{firstOf(_month.month).addMonths(step > 0 ? 1 : -1), day, step};
    // Every key and click passes here until the new month shows, to tell the
    // person's own moves from the program's.
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
    // The focus waits on the grid itself while the month turns: the day
    // that has it may go with the old month or turn unchoosable while the
    // new one is read, and the focus would fall on the nearest control.
    if (QWidget *grid = this->grid(); grid && QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == grid)
        grid->setFocus(Qt::OtherFocusReason);
    // After this key: turning the month may rebuild the grid, and the cell
    // that has the key may go with it.
    QMetaObject::invokeMethod(
        this,
        [this, action] {
            action();
            // Asked: the next arrows act again even if the month is slow to
            // come (or does not).
            if (_pending)
                _pending->asked = true;
        },
        Qt::QueuedConnection);
}

bool DayGridKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Only the keys and the focus matter here; the rest is let through before
    // the cells are looked at, because a cell being destroyed still sends
    // events (hiding, losing the focus) and is no longer a TapSurface then.
    const qsizetype index = watched->isWidgetType() ? _cells.indexOf(static_cast<QWidget *>(watched)) : -1;
    if (_pending && watched->isWidgetType() && index < 0) {
        // The application's events while the month turns: a click, or a key
        // that is not an arrow on the grid, is the person's own move.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
            _pending->personMoved = true;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
            if (!arrow || watched != grid()) {
                _pending->personMoved = true;
            } else if (_pending->asked) {
                // The month came without a day to go to (none of its days is
                // open): the arrow turns on, to the next month or back.
                const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
                turn(forward ? 1 : -1, forward ? 1 : 0);
                return true;
            } else {
                return true;
            }
        }
        return false;
    }
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::KeyPress)
        return false;
    if (index < 0 || !cellAt(int(index) + 1))
        return false;
    const int day = int(index) + 1;
    if (event->type() == QEvent::FocusIn) {
        // A day clicked or reached by an arrow becomes the grid's stop.
        if (_stop != day && choosable(day)) {
            _stop = day;
            placeTabStop();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up
                       || key->key() == Qt::Key_Down;
    // While the month turns the keys wait: each would turn it once more.
    if (arrow && _pending && !_pending->asked)
        return true;
    if (key->modifiers() & ~(Qt::KeypadModifier))
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    default:
        return false;
    }
    move(day, step);
    return true;
}

#include "moc_day_grid_keys.cpp"
