/*
 * Drives a window as a person at the screen would: finds widgets by object name, waits for them,
 * sends mouse and key events, and reads back the visible text. find() underlies the waits and the
 * click by name, and clickWhere() asks for its target again at each poll, so a widget rebuilt
 * meanwhile is followed. The waits keep the event loop running, so widgets may be deleted during
 * them, hence the QPointers. A failing step returns false through fail(), which stores the reason
 * with a description of the screen at that moment.
 */
#include "support/person_walk.h"

#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

namespace testing_support {

namespace {

// An unnamed widget is described by its nearest named ancestor and its own class, so a nameless
// QLineEdit inside "login" reads "login/QLineEdit".
QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (!parent->objectName().isEmpty())
            return parent->objectName() + QLatin1Char('/') + QString::fromLatin1(widget->metaObject()->className());
    return QString::fromLatin1(widget->metaObject()->className());
}

// What a label shows: its words, not its markup.
QString shownText(const QLabel *label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::PlainText
        || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    // Rich text is rendered to find its words: "<b>Hola</b>" gives "Hola", which is what a test
    // searches for.
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return shownText(label);
    if (const auto *line = qobject_cast<const TextLine *>(widget))
        return line->displayText();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    // An empty field shows its placeholder, so that counts as its text. displayText() yields the
    // masking characters for a password field, not the password.
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->currentText();
    // Buttons of the kit paint their label themselves; it is their name.
    if (const auto *surface = qobject_cast<const TapSurface *>(widget); surface && surface->shownText().isEmpty())
        return surface->accessibleName();
    return {};
}

bool onScreen(const QWidget *widget)
{
    // isVisible() stays true for a widget scrolled out of its area; its empty visible region is
    // what gives that away.
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

} // namespace

PersonWalk::PersonWalk(QWidget *window, int timeoutMs) : _window(window), _timeoutMs(timeoutMs)
{
    Q_ASSERT(window && window->isWindow());
    window->show();
    window->raise();
    window->activateWindow();
    // Keys and QApplication::focusWidget() follow the active window; the
    // offscreen platform activates a window only when asked.
    if (!QTest::qWaitForWindowActive(window, timeoutMs))
        QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}

QList<QWidget *> PersonWalk::windows() const
{
    // The walked window comes first, an order find() relies on when it searches from the end.
    // Tooltips are left out, so their text is neither found nor listed.
    QList<QWidget *> found;
    if (_window && _window->isVisible())
        found << _window;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != _window && top->isVisible() && top->windowType() != Qt::ToolTip)
            found << top;
    return found;
}

QWidget *PersonWalk::find(const QString &name) const
{
    const QList<QWidget *> tops = windows();
    // Pop-ups and menus opened last lie above the main window.
    for (qsizetype t = tops.size() - 1; t >= 0; --t) {
        // findChildren() leaves out the window itself, so it is added by hand, at the front
        // because the scan below runs backwards and should prefer the children.
        QList<QWidget *> named = tops[t]->findChildren<QWidget *>(name);
        if (tops[t]->objectName() == name)
            named.prepend(tops[t]);
        // When visible widgets share a name, the one latest in the tree wins, which is normally
        // the one added last. Hidden ones are passed over.
        for (qsizetype i = named.size() - 1; i >= 0; --i)
            if (named[i]->isVisible())
                return named[i];
    }
    return nullptr;
}

bool PersonWalk::fail(const QString &reason)
{
    // The screen is described now, as it may have changed by the time the test reads the reason.
    _why = reason + QStringLiteral(" (") + describe() + QLatin1Char(')');
    return false;
}

bool PersonWalk::waitFor(const QString &name)
{
    if (QTest::qWaitFor([&] { return find(name) != nullptr; }, _timeoutMs))
        return true;
    return fail(QStringLiteral("\"%1\" did not appear").arg(name));
}

bool PersonWalk::waitFor(const std::function<bool()> &done, const QString &what)
{
    if (QTest::qWaitFor(done, _timeoutMs))
        return true;
    return fail(what + QStringLiteral(" did not come true"));
}

bool PersonWalk::waitGone(const QString &name)
{
    // Succeeds at once if the name was never shown, so wait for it to appear first when that
    // matters.
    if (QTest::qWaitFor([&] { return find(name) == nullptr; }, _timeoutMs))
        return true;
    return fail(QStringLiteral("\"%1\" is still shown").arg(name));
}

bool PersonWalk::click(const QString &name)
{
    // Waiting here first lets a widget that never came be reported as "did not appear" and not as
    // "went away". Each wait has its own full timeout, so a click may take up to twice that long.
    if (!waitFor(name))
        return false;
    return clickWhere([this, name] { return find(name); }, name);
}

bool PersonWalk::click(QWidget *widget)
{
    // The widget may be deleted while the wait runs events; the lookup then returns null and the
    // click fails with "went away". Its name is taken beforehand for that message.
    QPointer<QWidget> target(widget);
    return clickWhere([target] { return target.data(); }, widget ? nameOf(widget) : QStringLiteral("(nothing)"));
}

bool PersonWalk::clickWhere(const std::function<QWidget *()> &which, const QString &name)
{
    // A person waits until the control can be pressed: enabled, on screen
    // and not covered (by a loading placeholder, a dialog's scrim).
    QString problem;
    // Set by the last poll that reaches the coverage check, so the click lands where the target
    // was found uncovered, even if the layout moved earlier in the wait.
    QPoint at;
    QPointer<QWidget> top;
    const bool ready = QTest::qWaitFor(
        [&] {
            QWidget *target = which();
            if (!target || !target->isVisible()) {
                problem = QStringLiteral("\"%1\" went away").arg(name);
                return false;
            }
            if (!target->isEnabled()) {
                problem = QStringLiteral("\"%1\" is disabled").arg(name);
                return false;
            }
            // A person scrolls to what they want to press.
            for (QWidget *parent = target->parentWidget(); parent; parent = parent->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(parent);
                    area && area->widget() && area->widget()->isAncestorOf(target))
                    area->ensureWidgetVisible(target, 0, 0);
            // Checked after scrolling, so a target that merely lay outside its scroll area is not
            // refused.
            if (target->visibleRegion().isEmpty()) {
                problem = QStringLiteral("\"%1\" is not on screen").arg(name);
                return false;
            }
            top = target->window();
            at = target->mapTo(top, target->rect().center());
            // childAt() returns the deepest child under the target's centre, or null where only
            // the window itself lies. A hit on the target's own descendant, such as a label inside
            // a button, counts as the target; anything else means it is covered.
            QWidget *hit = top->childAt(at);
            if (!hit)
                hit = top;
            if (hit != target && !target->isAncestorOf(hit)) {
                problem = QStringLiteral("\"%1\" is covered by \"%2\"").arg(name, nameOf(hit));
                return false;
            }
            // The click below is sent to the native window, so polling goes on until there is one.
            return top->windowHandle() != nullptr;
        },
        _timeoutMs);
    if (!ready || !top)
        return fail(problem.isEmpty() ? QStringLiteral("\"%1\" cannot be clicked").arg(name) : problem);
    // Sending to the window and not to the widget leaves Qt to route the press, so pop-ups and
    // modal dialogs take it as they would a real one.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    return true;
}

bool PersonWalk::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The focused window is asked first, so keys reach an open dialog; the walked window is the
    // fallback.
    QWindow *target = QGuiApplication::focusWindow();
    if (!target && _window)
        target = _window->windowHandle();
    if (!target)
        return fail(QStringLiteral("no window takes keys"));
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
    return true;
}

bool PersonWalk::type(const QString &text)
{
    // Key by key into whatever has the focus then, as a person types: a key
    // may move the focus on or rebuild the field it went to.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QPointer<QWidget> focused = QApplication::focusWidget();
        // The message quotes what is still untyped: if focus is lost after the "a" of "abc", it
        // names "bc".
        if (!focused)
            return fail(QStringLiteral("nothing has the focus to type \"%1\" into").arg(text.mid(i)));
        const QString character = text.mid(i, 1);
        // In "año", the "a" and "o" go through keyClicks, while "ñ" (0xF1, not below 0x80) takes
        // the other branch.
        if (character.at(0).unicode() < 0x80) {
            QTest::keyClicks(focused, character);
        } else {
            // Accents, ñ and ¿ have no key of their own in the test library: a
            // keyboard layout sends them as a key event carrying the text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
            QCoreApplication::sendEvent(focused, &press);
            // Handling the press may delete the field, in which case there is nothing left to send
            // the release to.
            if (focused) {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
                QCoreApplication::sendEvent(focused, &release);
            }
        }
        QCoreApplication::processEvents();
    }
    return true;
}

QWidget *PersonWalk::focusWidget() const
{
    return QApplication::focusWidget();
}

QString PersonWalk::focusName() const
{
    QWidget *focused = QApplication::focusWidget();
    return focused ? nameOf(focused) : QString();
}

bool PersonWalk::focusInside(const QString &name) const
{
    // The walk starts at the focused widget, so this is also true when the named widget has the
    // focus itself.
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (widget->objectName() == name)
            return true;
    return false;
}

QStringList PersonWalk::visibleTexts() const
{
    // What the screen shows at its next paint: an element just built is laid
    // out and shown by calls posted to the event loop, and has no place on
    // the screen until they are delivered.
    QCoreApplication::sendPostedEvents();
    QStringList texts;
    for (QWidget *top : windows()) {
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *widget : widgets) {
            if (!onScreen(widget))
                continue;
            // Texts are trimmed and blank ones dropped, so widgets without words leave no entries.
            const QString text = textOf(widget).trimmed();
            if (!text.isEmpty())
                texts << text;
        }
    }
    return texts;
}

bool PersonWalk::shows(const QString &text) const
{
    // A case-sensitive substring match within one widget's text; a phrase spread over two labels
    // is not found.
    for (const QString &shown : visibleTexts())
        if (shown.contains(text))
            return true;
    return false;
}

QString PersonWalk::describe() const
{
    QStringList texts = visibleTexts();
    // Keeps failure messages readable: with 41 or more texts, the first 40 are followed by an
    // ellipsis.
    if (texts.size() > 40)
        texts = texts.mid(0, 40) << QStringLiteral("…");
    return QStringLiteral("focus on %1; on screen: %2")
        .arg(focusName().isEmpty() ? QStringLiteral("nothing") : focusName(), texts.join(QStringLiteral(" | ")));
}

} // namespace testing_support
