#include "ui/widgets/common/screen_keys.h"

#include "core/focus_keeper.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Enter on the keypad is Enter; the keypad flag is not part of the key.
QKeyCombination normalised(Qt::KeyboardModifiers modifiers, int key)
{
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    return QKeyCombination(modifiers & ~Qt::KeypadModifier, Qt::Key(key));
}

QList<ScreenKeys *> &liveScreenKeys()
{
    static QList<ScreenKeys *> all;
    return all;
}

} // namespace

ScreenKeys::ScreenKeys(QWidget *screen) : QObject(screen), _screen(screen)
{
    core::FocusKeeper::install();
    QCoreApplication::instance()->installEventFilter(this);
    liveScreenKeys().append(this);
}

ScreenKeys::~ScreenKeys()
{
    liveScreenKeys().removeOne(this);
}

void ScreenKeys::add(const QList<QKeySequence> &keys, std::function<void()> action, std::function<bool()> enabled)
{
    Binding binding;
    for (const QKeySequence &sequence : keys)
        if (!sequence.isEmpty())
            binding.keys << normalised(sequence[0].keyboardModifiers(), sequence[0].key());
    binding.action = std::move(action);
    binding.enabled = std::move(enabled);
    _bindings << binding;
}

bool ScreenKeys::takes(QKeyCombination pressed) const
{
    for (const Binding &binding : _bindings)
        if (binding.keys.contains(pressed) && (!binding.enabled || binding.enabled()))
            return true;
    return false;
}

bool ScreenKeys::innerScreenTakes(QKeyCombination pressed, QObject *receiver) const
{
    for (const ScreenKeys *other : std::as_const(liveScreenKeys())) {
        if (other == this || !other->_screen || !_screen->isAncestorOf(other->_screen))
            continue;
        if (other->takes(pressed) && other->actsNow(receiver, pressed))
            return true;
    }
    return false;
}

bool ScreenKeys::actsNow(QObject *receiver, QKeyCombination pressed) const
{
    if (!_screen || !_screen->isVisible() || !receiver->isWidgetType())
        return false;
    QWidget *window = _screen->window();
    if (static_cast<QWidget *>(receiver)->window() != window)
        return false;
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return true;
    if (focused->window() != window)
        return false;
    // A text field types its keys. No field types a function key, so F5
    // reloads from a search, the chat's composer or a note's section being
    // written alike (what is typed stays: the field is not the page's load).
    const bool functionKey = pressed.key() >= Qt::Key_F1 && pressed.key() <= Qt::Key_F35;
    if (core::FocusKeeper::takesText(focused) && !functionKey)
        return false;
    // The sidebar and the screen's own page; not an overlay over them.
    QWidget *scope = core::FocusKeeper::scopeOf(focused);
    return scope == window || scope == core::FocusKeeper::scopeOf(_screen) || scope->isAncestorOf(_screen);
}

bool ScreenKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || _bindings.isEmpty())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeyCombination pressed = normalised(key->modifiers(), key->key());
    for (const Binding &binding : std::as_const(_bindings)) {
        if (!binding.keys.contains(pressed) || (binding.enabled && !binding.enabled()))
            continue;
        if (!actsNow(watched, pressed) || innerScreenTakes(pressed, watched))
            return false;
        event->accept();
        if (!key->isAutoRepeat() && binding.action) {
            // The action may close the screen, and this object with it.
            const std::function<void()> action = binding.action;
            action();
        }
        return true;
    }
    return false;
}
