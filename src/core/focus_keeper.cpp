#include "core/focus_keeper.h"

#include "core/input_modality.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTextEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace core {

namespace {
const QByteArray kScopeProperty = "focusScope"_ba;
const QByteArray kEntryProperty = "focusEntry"_ba;
const QByteArray kCounterpartProperty = "focusCounterpart"_ba;
const QByteArray kOnlyByHandProperty = "focusOnlyByHand"_ba;
QPointer<FocusKeeper> g_keeper;

// The object names of a widget's named ancestors, nearest first.
QStringList namedAncestors(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *up = widget ? widget->parentWidget() : nullptr; up && !up->isWindow(); up = up->parentWidget())
        if (!up->objectName().isEmpty())
            names << up->objectName();
    return names;
}

// How many named ancestors, nearest first, two controls have in common.
int sharedNamedAncestors(const QWidget *one, const QWidget *other)
{
    if (!other)
        return 0;
    const QStringList a = namedAncestors(one);
    const QStringList b = namedAncestors(other);
    int shared = 0;
    while (shared < a.size() && shared < b.size() && a[shared] == b[shared])
        ++shared;
    return shared;
}

// Hands the focus to an entry field once it has shown (or been enabled) and
// its page is laid out.
class EntryWatch final : public QObject
{
public:
    explicit EntryWatch(QWidget *field) : QObject(field), _field(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::EnabledChange)
            return false;
        // At once, as the field shows: keys typed meanwhile would go to
        // whatever the focus fell on when the control the person pressed went
        // away (the note's vote button under a section's pencil).
        if (_field && _field->isVisible() && _field->isEnabled())
            FocusKeeper::enter(_field);
        // Once more when the events of the moment are done, should the page
        // still have been building round it.
        if (!_pending) {
            _pending = true;
            QTimer::singleShot(0, this, [this] {
                _pending = false;
                if (_field && _field->isVisible() && _field->isEnabled())
                    FocusKeeper::enter(_field);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> _field;
    bool _pending = false;
};

// The line being written in `field` in sight: each scroll area around it
// scrolls as little as it takes. A page that opens (or moves on to the next
// section) to be written in may lay out its field below the fold, and a field
// that grows as the person writes pushes its caret there.
void revealCaret(QWidget *field)
{
    if (!field || !field->isVisible())
        return;
    QRect caret = field->rect();
    if (auto *text = qobject_cast<QTextEdit *>(field))
        caret = text->cursorRect().translated(text->viewport()->mapTo(field, QPoint(0, 0)));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        caret = plain->cursorRect().translated(plain->viewport()->mapTo(field, QPoint(0, 0)));
    constexpr int kRoom = 24;
    for (QWidget *up = field->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(field))
            continue;
        const QPoint center = field->mapTo(area->widget(), caret.center());
        area->ensureVisible(center.x(), center.y(), 0, caret.height() / 2 + kRoom);
    }
}

// Where the caret and the selection stand in a text field: anchor, position.
std::optional<std::pair<int, int>> caretOf(const QWidget *field)
{
    if (auto *text = qobject_cast<const QTextEdit *>(field))
        return std::pair(text->textCursor().anchor(), text->textCursor().position());
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return std::pair(plain->textCursor().anchor(), plain->textCursor().position());
    if (auto *line = qobject_cast<const QLineEdit *>(field)) {
        if (!line->hasSelectedText())
            return std::pair(line->cursorPosition(), line->cursorPosition());
        const int start = line->selectionStart();
        const int end = start + int(line->selectedText().size());
        return line->cursorPosition() == start ? std::pair(end, start) : std::pair(start, end);
    }
    return std::nullopt;
}

QString textOf(const QWidget *field)
{
    if (auto *text = qobject_cast<const QTextEdit *>(field))
        return text->toPlainText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    return {};
}

// The field that takes the focus in place of another (the same field in the
// other layout) takes its caret too, so the person's next key lands where it
// would have landed: where the text is the same, at the same place; else at
// its end, never at its start.
void carryCaret(const std::optional<std::pair<int, int>> &caret, const QString &was, QWidget *to)
{
    if (!caret)
        return;
    const QString text = textOf(to);
    const bool same = text == was;
    const int anchor = same ? caret->first : int(text.size());
    const int position = same ? caret->second : int(text.size());
    const auto place = [&](auto *edit) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    };
    if (auto *rich = qobject_cast<QTextEdit *>(to))
        place(rich);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(to))
        place(plain);
    else if (auto *line = qobject_cast<QLineEdit *>(to); line && anchor == position)
        line->setCursorPosition(position);
    else if (line)
        line->setSelection(anchor, position - anchor);
}

// Keeps the caret of an entry's text field in sight while the person writes.
void followCaret(QWidget *field)
{
    const auto follow = [field] {
        if (field->hasFocus())
            revealCaret(field);
    };
    if (auto *text = qobject_cast<QTextEdit *>(field))
        QObject::connect(text, &QTextEdit::cursorPositionChanged, field, follow);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        QObject::connect(plain, &QPlainTextEdit::cursorPositionChanged, field, follow);
}

bool isHeading(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face && face->role() == QAccessible::Heading;
}

// The reading order of one page, applied again after controls are built in it.
class PartsOrder final : public QObject
{
public:
    PartsOrder(QWidget *page, std::function<QList<QWidget *>()> parts)
        : QObject(page), _page(page), _parts(std::move(parts))
    {
    }

    QWidget *page() const { return _page; }
    int depth() const
    {
        int depth = 0;
        for (const QWidget *up = _page; up; up = up->parentWidget())
            ++depth;
        return depth;
    }
    void apply() const { FocusKeeper::orderParts(_parts()); }

private:
    QWidget *_page;
    std::function<QList<QWidget *>()> _parts;
};

// Watches the whole program for controls built inside a page that keeps its
// order, and applies the order of each such page once the events of the
// moment are done (a list is built row by row).
class OrderWatch final : public QObject
{
public:
    static OrderWatch *instance()
    {
        static QPointer<OrderWatch> watch;
        if (!watch) {
            watch = new OrderWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return watch;
    }

    void add(PartsOrder *order)
    {
        _orders.append(order);
        mark(order);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ChildAdded || !watched->isWidgetType()
            || !static_cast<QChildEvent *>(event)->child()->isWidgetType())
            return false;
        auto *parent = static_cast<QWidget *>(watched);
        for (const QPointer<PartsOrder> &order : std::as_const(_orders))
            if (order && (order->page() == parent || order->page()->isAncestorOf(parent)))
                mark(order);
        return false;
    }

private:
    using QObject::QObject;

    void mark(PartsOrder *order)
    {
        if (!_dirty.contains(order))
            _dirty.append(order);
        if (_pending)
            return;
        _pending = true;
        QTimer::singleShot(0, this, [this] { applyDirty(); });
    }

    void applyDirty()
    {
        _pending = false;
        _orders.removeAll(nullptr);
        QList<QPointer<PartsOrder>> dirty;
        dirty.swap(_dirty);
        dirty.removeAll(nullptr);
        // A page inside another (the note's column inside the note page)
        // first: the outer page then takes its controls in their new order.
        std::stable_sort(dirty.begin(), dirty.end(),
                         [](const QPointer<PartsOrder> &a, const QPointer<PartsOrder> &b) { return a->depth() > b->depth(); });
        for (const QPointer<PartsOrder> &order : std::as_const(dirty))
            if (order)
                order->apply();
    }

    QList<QPointer<PartsOrder>> _orders;
    QList<QPointer<PartsOrder>> _dirty;
    bool _pending = false;
};
} // namespace

bool FocusKeeper::s_moving = false;

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    connect(application, &QApplication::focusChanged, this, &FocusKeeper::focusChanged);
    _current = remember(QApplication::focusWidget());
}

void FocusKeeper::install()
{
    if (g_keeper || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    InputModality::install();
    g_keeper = new FocusKeeper(QCoreApplication::instance());
}

void FocusKeeper::markScope(QWidget *widget)
{
    if (widget)
        widget->setProperty(kScopeProperty.constData(), true);
}

QWidget *FocusKeeper::scopeOf(QWidget *widget)
{
    for (QWidget *candidate = widget; candidate; candidate = candidate->parentWidget())
        if (candidate->isWindow() || candidate->property(kScopeProperty.constData()).toBool())
            return candidate;
    return nullptr;
}

void FocusKeeper::markEntry(QWidget *field)
{
    if (!field || field->property(kEntryProperty.constData()).toBool())
        return;
    install();
    field->setProperty(kEntryProperty.constData(), true);
    new EntryWatch(field);
    followCaret(field);
    for (QWidget *part : field->findChildren<QWidget *>())
        if (takesText(part))
            followCaret(part);
}

void FocusKeeper::focusRegion(QWidget *page)
{
    QWidget *now = QApplication::focusWidget();
    if (page && page->isVisible() && (!now || !page->isAncestorOf(now)) && mayTake(page))
        focus(page, false);
}

void FocusKeeper::markOnlyByHand(QWidget *control)
{
    if (control)
        control->setProperty(kOnlyByHandProperty.constData(), true);
}

bool FocusKeeper::onlyByHand(const QWidget *widget)
{
    return widget && widget->property(kOnlyByHandProperty.constData()).toBool();
}

namespace {

// Each scroll area round `target` brings it into sight, with room for its
// label and message above it.
void bringIntoSight(QWidget *target)
{
    for (QWidget *up = target->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(target))
            area->ensureWidgetVisible(target, 0, std::min(area->viewport()->height() / 4, 96));
}

// Controls of a layout that a switch hid while an overlay opened from them
// held the focus, each with the control that stands for it in the layout
// shown instead.
QList<std::pair<QPointer<QWidget>, QPointer<QWidget>>> &carriedOver()
{
    static QList<std::pair<QPointer<QWidget>, QPointer<QWidget>>> pairs;
    return pairs;
}

} // namespace

QWidget *FocusKeeper::shownFor(QWidget *widget)
{
    auto &pairs = carriedOver();
    pairs.removeIf([](const auto &pair) { return pair.first.isNull() || pair.second.isNull(); });
    // Across several switches while the overlay stays open, at most one per layout.
    for (int hops = 0; widget && !usable(widget) && hops < 4; ++hops) {
        QWidget *next = nullptr;
        for (const auto &[from, to] : std::as_const(pairs))
            if (from == widget)
                next = to;
        if (!next)
            break;
        widget = next;
    }
    return widget;
}

void FocusKeeper::showInstead(QStackedLayout *stack, QWidget *next)
{
    QWidget *shown = stack->currentWidget();
    QWidget *focused = QApplication::focusWidget();
    const bool inside = shown && next && shown != next && focused && shown->isAncestorOf(focused);
    const Place place = inside ? remember(focused) : Place();
    const auto caret = inside ? caretOf(focused) : std::nullopt;
    const QString typed = caret ? textOf(focused) : QString();
    // A control of the layout that opened something over it which holds
    // the focus now (a date picker over its field): the new layout shows
    // its counterpart where the person was, not its own top.
    QWidget *opener = nullptr;
    if (!inside && shown && next && shown != next && focused && focused->window() == shown->window())
        if (QWidget *last = shown->focusWidget(); last && last != shown && shown->isAncestorOf(last))
            opener = last;
    const Place openerPlace = opener ? remember(opener) : Place();
    // Where the focus stood when the new layout was last shown.
    const QPointer<QWidget> lastThere = next ? next->focusWidget() : nullptr;
    {
        // The stack hands the focus to the new layout's first control (the
        // recording's "Minimizar"); the keeper does not take that for the
        // person's own move, and puts it where it belongs right after.
        const QScopedValueRollback<bool> moving(s_moving, true);
        stack->setCurrentWidget(next);
    }
    if (opener) {
        if (QWidget *target = landingIn(next, openerPlace, lastThere)) {
            // When the overlay closes, the keys go back to the counterpart,
            // not to the control hidden with its layout (Qt would focus it,
            // and every key after would go nowhere in sight).
            carriedOver().removeIf([opener](const auto &pair) { return pair.first == opener; });
            carriedOver().append(std::make_pair(QPointer<QWidget>(opener), QPointer<QWidget>(target)));
            QTimer::singleShot(0, target, [target = QPointer<QWidget>(target)] {
                if (target)
                    bringIntoSight(target);
            });
        }
        return;
    }
    if (!inside)
        return;
    if (QWidget *target = landingIn(next, place, lastThere)) {
        // A heading or a text field is where a page starts, not a stop the
        // keyboard reached: no ring round it.
        const bool keyboard = place.keyboard && !isHeading(target) && !takesText(target);
        focus(target, keyboard);
        carryCaret(caret, typed, target);
        // The new layout kept its own scroll: the control the focus moved to
        // may lie above or below what it shows. Once the layout has its size,
        // each scroll area round the control brings it into sight, where the
        // next key goes, with room for its label and message above it.
        QTimer::singleShot(0, target, [target] {
            if (target->hasFocus())
                bringIntoSight(target);
        });
    }
}

QWidget *FocusKeeper::landingIn(QWidget *layout, const Place &place, QWidget *lastThere)
{
    const auto takes = [layout](QWidget *candidate) {
        return candidate && layout->isAncestorOf(candidate) && usable(candidate) && !onlyByHand(candidate);
    };
    if (!place.name.isEmpty()) {
        // Controls of the kit share one name (every text field's editor):
        // the one whose named surroundings match the old control's furthest
        // is its counterpart, the email field for the email field.
        QWidget *best = nullptr;
        int bestShared = -1;
        for (QWidget *candidate : layout->findChildren<QWidget *>(place.name)) {
            if (!takes(candidate) || !((candidate->focusPolicy() & Qt::TabFocus) || isHeading(candidate)))
                continue;
            const int shared = sharedNamedAncestors(candidate, place.widget);
            if (shared > bestShared) {
                best = candidate;
                bestShared = shared;
            }
        }
        if (best)
            return best;
        // A control the other layout draws with another kit's control (a
        // compact text field where the desktop has its own): the nearest
        // named part around it that the new layout has once, when that part
        // holds a single control to land on.
        for (const QString &name : namedAncestors(place.widget)) {
            const QList<QWidget *> parts = layout->findChildren<QWidget *>(name);
            if (parts.size() != 1)
                continue;
            QList<QWidget *> stops;
            if (parts.first()->focusPolicy() & Qt::TabFocus)
                stops << parts.first();
            for (QWidget *inner : parts.first()->findChildren<QWidget *>())
                if ((inner->focusPolicy() & Qt::TabFocus) && takes(inner))
                    stops << inner;
            if (stops.size() == 1 && takes(stops.first())
                && takesText(stops.first()) == (place.widget && takesText(place.widget)))
                return stops.first();
            break;
        }
    }
    if (takes(lastThere))
        return lastThere;
    if (QWidget *entry = entryIn(layout); takes(entry) && !place.heading)
        return entry;
    if (QWidget *heading = headingIn(layout); takes(heading))
        return heading;
    if (QWidget *entry = entryIn(layout); takes(entry))
        return entry;
    for (QWidget *next = layout->nextInFocusChain(); next && next != layout; next = next->nextInFocusChain())
        if (takes(next) && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy() && scopeOf(next) == scopeOf(layout))
            return next;
    return layout;
}

void FocusKeeper::pairSwitch(QWidget *first, QWidget *second)
{
    first->setProperty(kCounterpartProperty.constData(), second->objectName());
    second->setProperty(kCounterpartProperty.constData(), first->objectName());
}

void FocusKeeper::orderParts(const QList<QWidget *> &parts)
{
    QList<QList<QWidget *>> ofPart(parts.size());
    QWidget *window = nullptr;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts[i])
            continue;
        window = parts[i]->window();
        if (parts[i]->focusPolicy() & Qt::TabFocus)
            ofPart[i] << parts[i];
    }
    if (!window)
        return;
    // The parts' controls in the window's focus chain, which is their order;
    // headings too, where a page starts: Tab from there goes on as it reads.
    for (QWidget *next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
        if (next->focusProxy())
            continue;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!parts[i] || !parts[i]->isAncestorOf(next))
                continue;
            if (((next->focusPolicy() & Qt::TabFocus) || isHeading(next)) && !ofPart[i].contains(next))
                ofPart[i] << next;
            break;
        }
    }
    QList<QWidget *> controls;
    for (const QList<QWidget *> &part : std::as_const(ofPart))
        controls << part;
    // Qt moves no widget that takes no focus at all in the chain: a heading
    // takes it by click for as long as it is moved.
    QList<QWidget *> headings;
    for (QWidget *control : std::as_const(controls))
        if (control->focusPolicy() == Qt::NoFocus) {
            control->setFocusPolicy(Qt::ClickFocus);
            headings << control;
        }
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    for (QWidget *heading : std::as_const(headings))
        heading->setFocusPolicy(Qt::NoFocus);
}

void FocusKeeper::keepOrder(QWidget *page, std::function<QList<QWidget *>()> parts)
{
    if (page && parts)
        OrderWatch::instance()->add(new PartsOrder(page, std::move(parts)));
}

bool FocusKeeper::takesText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

QWidget *FocusKeeper::entryIn(QWidget *region)
{
    if (!region)
        return nullptr;
    if (region->property(kEntryProperty.constData()).toBool())
        return usable(region) ? region : nullptr;
    for (QWidget *candidate : region->findChildren<QWidget *>())
        if (candidate->property(kEntryProperty.constData()).toBool() && usable(candidate))
            return candidate;
    return nullptr;
}

bool FocusKeeper::mayTake(QWidget *target)
{
    QWidget *now = QApplication::focusWidget();
    if (!now || now == target || !now->isVisible() || now->window() != target->window())
        return true;
    // A field the person is writing in keeps the focus; one the focus merely
    // fell on (the next in the chain after a control went away) does not.
    if (takesText(now) && g_keeper && g_keeper->_chosen == now)
        return false;
    // Focus on the sidebar or on the target's own page may move; focus in a
    // dialog, sheet or panel over the page stays there.
    QWidget *scope = scopeOf(now);
    return scope == now->window() || scope == scopeOf(target) || scope->isAncestorOf(target);
}

bool FocusKeeper::enter(QWidget *region)
{
    QWidget *entry = entryIn(region);
    if (!entry)
        return false;
    QWidget *now = QApplication::focusWidget();
    if (now && (now == entry || entry->isAncestorOf(now)))
        return true;
    if (!mayTake(entry))
        return false;
    focus(entry, false);
    // Once the page has laid itself out round the field: a field that just
    // showed (a section's editor in place of the section) has its real size
    // only after the layouts round it have run, and a caret placed by the
    // size it had before would scroll its heading and toolbar out of the page.
    QTimer::singleShot(0, entry, [entry] {
        QWidget *focused = QApplication::focusWidget();
        if (!focused || (focused != entry && !entry->isAncestorOf(focused)))
            return;
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        revealCaret(focused);
    });
    return true;
}

bool FocusKeeper::enterPage(QWidget *page)
{
    if (!page || !page->isVisible())
        return true;
    QWidget *now = QApplication::focusWidget();
    // A field of the page (its entry, which took the focus as it showed) or
    // an overlay opened meanwhile keeps it.
    if (now && now->isVisible() && page->isAncestorOf(now) && takesText(now))
        return true;
    if (enter(page))
        return true;
    if (now && now != page && !page->isAncestorOf(now) && !mayTake(page))
        return true;
    // The heading names the page to a screen reader, and Enter or Space
    // there press nothing; Tab goes on to the page's first control.
    QWidget *start = headingIn(page);
    QWidget *firstControl = nullptr;
    for (QWidget *next = page->nextInFocusChain(); !start && next && next != page; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && usable(next) && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()
            && scopeOf(next) == scopeOf(page)) {
            firstControl = next;
            break;
        }
    }
    if (!start)
        start = firstControl;
    if (!start)
        return false;
    focus(start, false);
    return true;
}

QWidget *FocusKeeper::headingIn(QWidget *scope)
{
    if (!scope)
        return nullptr;
    QWidget *own = scopeOf(scope);
    for (QWidget *candidate : scope->findChildren<QWidget *>())
        if (candidate->isVisible() && scopeOf(candidate) == own && isHeading(candidate))
            return candidate;
    return nullptr;
}

FocusKeeper::Place FocusKeeper::remember(QWidget *focused)
{
    Place place;
    if (!focused)
        return place;
    place.widget = focused;
    place.scope = scopeOf(focused);
    place.name = focused->objectName();
    place.counterpart = focused->property(kCounterpartProperty.constData()).toString();
    if (place.scope)
        place.center = focused->mapTo(place.scope, focused->rect().center());
    place.keyboard = InputModality::keyboardInUse(focused);
    place.heading = isHeading(focused);
    return place;
}

bool FocusKeeper::usable(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled();
}

void FocusKeeper::focus(QWidget *widget, bool keyboard)
{
    const QScopedValueRollback<bool> moving(s_moving, true);
    // A line given back gets its caret and selection as it left them: taken
    // "by Tab" it would select all its text, and the next key typed would
    // replace what the person wrote.
    QLineEdit *line = qobject_cast<QLineEdit *>(widget);
    if (!line && qobject_cast<QAbstractSpinBox *>(widget))
        line = widget->findChild<QLineEdit *>();
    const int cursor = line ? line->cursorPosition() : 0;
    const int selectionStart = line ? line->selectionStart() : -1;
    const int selectionLength = line ? line->selectionLength() : 0;
    // A control reached by the keyboard shows its focus ring again.
    widget->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    if (line && keyboard) {
        if (selectionStart >= 0 && selectionLength > 0) {
            // Kept with the caret at the end it had.
            if (cursor == selectionStart)
                line->setSelection(selectionStart + selectionLength, -selectionLength);
            else
                line->setSelection(selectionStart, selectionLength);
        } else {
            line->setCursorPosition(cursor);
        }
    }
    if (g_keeper)
        g_keeper->_current = remember(widget);
}

QWidget *FocusKeeper::twinOf(const Place &place)
{
    if (place.name.isEmpty() || !place.scope || !place.scope->isVisible())
        return nullptr;
    // A switch's counterpart, shown in its place, comes first.
    if (!place.counterpart.isEmpty())
        for (QWidget *candidate : place.scope->findChildren<QWidget *>(place.counterpart))
            if (usable(candidate) && (candidate->focusPolicy() & Qt::TabFocus) && !onlyByHand(candidate))
                return candidate;
    // Rebuilt rows and cells share a name: the one in the old one's place. A
    // heading rebuilt with its page's data (the name that replaced "Nombre
    // del paciente") is the heading's twin, though no Tab reaches headings.
    QWidget *best = nullptr;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QWidget *candidate : place.scope->findChildren<QWidget *>(place.name)) {
        const bool reachable = (candidate->focusPolicy() & Qt::TabFocus) || (place.heading && isHeading(candidate));
        if (candidate == place.widget || !usable(candidate) || !reachable || onlyByHand(candidate))
            continue;
        const QPoint delta = candidate->mapTo(place.scope, candidate->rect().center()) - place.center;
        const qint64 distance = qint64(delta.x()) * delta.x() + qint64(delta.y()) * delta.y();
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

QWidget *FocusKeeper::nearestIn(const Place &place)
{
    QWidget *scope = place.scope;
    if (!scope || !scope->isVisible())
        return nullptr;
    const QPoint from = usable(place.widget) ? place.widget->mapTo(scope, place.widget->rect().center()) : place.center;
    QWidget *best = nullptr;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    bool bestOnScreen = false;
    for (QWidget *candidate : scope->findChildren<QWidget *>()) {
        if (candidate == place.widget || !usable(candidate) || !(candidate->focusPolicy() & Qt::TabFocus)
            || candidate->focusProxy() || scopeOf(candidate) != scope || onlyByHand(candidate))
            continue;
        const QPoint delta = candidate->mapTo(scope, candidate->rect().center()) - from;
        const qint64 distance = qint64(delta.x()) * delta.x() + qint64(delta.y()) * delta.y();
        // A control scrolled out of view is taken only when none is in view.
        const bool onScreen = !candidate->visibleRegion().isEmpty();
        if ((onScreen && !bestOnScreen) || (onScreen == bestOnScreen && distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
            bestOnScreen = onScreen;
        }
    }
    return best;
}

QWidget *FocusKeeper::standIn(const Place &place)
{
    if (QWidget *twin = twinOf(place))
        return twin;
    // The page that started on its heading shows another in its place (the
    // note being written gives way to the note): the person is still at the
    // start of the page, where Enter presses nothing.
    if (place.heading && place.scope && place.scope->isVisible())
        if (QWidget *heading = headingIn(place.scope))
            return heading;
    return nearestIn(place);
}

bool FocusKeeper::giveBack(const Place &place)
{
    install();
    if (QWidget *shown = shownFor(place.widget); usable(shown)) {
        focus(shown, place.keyboard);
        return true;
    }
    QWidget *target = standIn(place);
    if (!target)
        return false;
    focus(target, place.keyboard);
    if (g_keeper)
        g_keeper->watchFor(place, target);
    return true;
}

void FocusKeeper::focusChanged(QWidget *, QWidget *now)
{
    const Place previous = _current;
    _current = remember(now);
    if (s_moving)
        return;
    // Focus handed back to a control whose layout a switch hid meanwhile
    // (a picker closing onto the field it opened from) goes to the
    // control that stands for it in the layout shown now.
    if (now && !now->isVisible())
        if (QWidget *shown = shownFor(now); shown != now && usable(shown)) {
            focus(shown, InputModality::keyboardInUse(now));
            return;
        }
    // While the focus waits for a displaced control, a stand-in that goes
    // away too (the next cell of a grid being rebuilt) is not what the
    // person was on: the displaced control still is.
    const bool waiting = _displaced.widget || !_displaced.name.isEmpty();
    const Place lost = waiting && previous.widget && previous.widget == _fallback ? _displaced : previous;
    if (!now) {
        // Deleted controls give the focus up before they are gone; what comes
        // instead (a control rebuilt in its place) shows after this event.
        _displaced = lost;
        _fallback = nullptr;
        settleLater();
        return;
    }
    // The person's own moves (a click, Tab) leave a usable control behind.
    if (!previous.widget || usable(previous.widget) || previous.widget == now) {
        _chosen = now;
        if (now != _fallback)
            stopWatching();
        return;
    }
    QWidget *scope = lost.scope;
    // The page itself went away: the page shown instead takes the focus.
    if (!scope || !scope->isVisible()) {
        stopWatching();
        return;
    }
    // A switch whose counterpart already shows hands the focus straight to it.
    if (!lost.counterpart.isEmpty()) {
        if (QWidget *counterpart = twinOf(lost); counterpart && counterpart->objectName() == lost.counterpart) {
            stopWatching();
            focus(counterpart, lost.keyboard);
            return;
        }
    }
    // Qt hands a hidden heading's focus to the next control of the page; the
    // heading shown in its place takes it instead.
    if (lost.heading) {
        if (QWidget *heading = headingIn(scope); heading && heading != now) {
            focus(heading, false);
            watchFor(lost, heading);
            return;
        }
    }
    if ((scope == now || scope->isAncestorOf(now)) && !onlyByHand(now)) {
        watchFor(lost, now);
        return;
    }
    QWidget *target = standIn(lost);
    if (!target)
        target = scope;
    focus(target, lost.keyboard);
    watchFor(lost, target);
}

void FocusKeeper::settleLater()
{
    if (_settlePending)
        return;
    _settlePending = true;
    // After the events already posted: a control built anew is shown and laid
    // out by then.
    QTimer::singleShot(0, this, &FocusKeeper::settle);
}

void FocusKeeper::settle()
{
    _settlePending = false;
    const Place lost = _displaced;
    // Someone gave the focus on purpose, or cleared it from a control still in use.
    if (QApplication::focusWidget() || usable(lost.widget) || !lost.scope || !lost.scope->isVisible())
        return;
    QWidget *target = standIn(lost);
    if (!target)
        return;
    focus(target, lost.keyboard);
    watchFor(lost, target);
}

void FocusKeeper::watchFor(const Place &displaced, QWidget *fallback)
{
    if (!displaced.widget && displaced.name.isEmpty())
        return;
    _displaced = displaced;
    _fallback = fallback;
    if (!_filtering) {
        QCoreApplication::instance()->installEventFilter(this);
        _filtering = true;
    }
}

void FocusKeeper::stopWatching()
{
    _displaced = Place();
    _fallback = nullptr;
    if (_filtering) {
        QCoreApplication::instance()->removeEventFilter(this);
        _filtering = false;
    }
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::EnabledChange) || !watched->isWidgetType() || _comeBackPending)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const bool same = widget == _displaced.widget
                      || (!_displaced.name.isEmpty()
                          && (widget->objectName() == _displaced.name
                              || (!_displaced.counterpart.isEmpty() && widget->objectName() == _displaced.counterpart))
                          && _displaced.scope
                          && _displaced.scope->isAncestorOf(widget));
    if (same) {
        // Once the change is done and the new control laid out.
        _comeBackPending = true;
        QTimer::singleShot(0, this, &FocusKeeper::comeBack);
    }
    return false;
}

void FocusKeeper::comeBack()
{
    _comeBackPending = false;
    // The person moved the focus meanwhile.
    if (QApplication::focusWidget() != _fallback.data())
        return;
    QWidget *back = usable(_displaced.widget)
                            && ((_displaced.widget->focusPolicy() & Qt::TabFocus) || _displaced.heading)
                        ? _displaced.widget.data()
                        : twinOf(_displaced);
    if (!back)
        return;
    const bool keyboard = _displaced.keyboard;
    stopWatching();
    focus(back, keyboard);
}

} // namespace core

#include "moc_focus_keeper.cpp"
