#pragma once

// Drives a real top-level window as a person does: clicks at a control's place
// in the window (so a control covered by a dialog or scrolled away cannot be
// clicked), keys through the window system to whatever has the focus, typing,
// and waits with the event loop. After each step the test looks at what the
// person would: the focused control and the texts on screen.
//
//   RunningProgram program;                       // the whole program, stand-in behind it
//   program.signIn();                             // the demo therapist on her home page
//   PersonWalk walk(program.window());
//   QVERIFY2(walk.click("sidebar-agenda"), qPrintable(walk.why()));
//   QVERIFY2(walk.waitFor("agenda-view"), qPrintable(walk.why()));
//   QVERIFY(walk.key(Qt::Key_Tab));
//   QCOMPARE(walk.focusName(), QStringLiteral("agenda-today"));
//   QVERIFY2(walk.shows("Hoy"), qPrintable(walk.describe()));
//
// It works on any shown window (a rig's `window`, `ShellWindow::shell`): it
// shows and activates the window, so QApplication::focusWidget() answers under
// the offscreen platform too. Controls are found by object name among the
// visible widgets of the program's windows, the newest first (an open dialog's
// "dialog-main" before a closed one's). Every step answers false with the
// reason in why() instead of failing the test itself.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace testing_support {

class PersonWalk
{
public:
    explicit PersonWalk(QWidget *window, int timeoutMs = 5000);

    QWidget *window() const { return _window; }

    // The visible widget named `name`, the newest first; null when none.
    QWidget *find(const QString &name) const;
    template<typename T>
    T *find(const QString &name) const
    {
        return qobject_cast<T *>(find(name));
    }

    // Waits until a widget named `name` is visible (or `done` holds).
    bool waitFor(const QString &name);
    bool waitFor(const std::function<bool()> &done, const QString &what = QStringLiteral("the condition"));
    // Waits until no visible widget is named `name` (a dialog closed).
    bool waitGone(const QString &name);

    // Clicks the middle of the visible, enabled widget named `name` where it is
    // in its window, scrolling it into view first; fails when something else
    // lies on top of it there.
    bool click(const QString &name);
    // The same for a widget the test found otherwise (a segment of a bar by its label).
    bool click(QWidget *widget);
    // A key (with modifiers) to the focused control, through the window system.
    bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Types `text` into the focused control.
    bool type(const QString &text);

    // The focused widget; its object name, or for an unnamed inner part (the
    // line edit inside a kit text field) "<nearest named ancestor>/<class>".
    QWidget *focusWidget() const;
    QString focusName() const;
    // Whether the focus is on the widget named `name` or inside it.
    bool focusInside(const QString &name) const;

    // Every text a person sees: labels, buttons, fields (their text, else
    // their placeholder), the kit's text lines; only what is not scrolled
    // away or hidden, in the windows' order.
    QStringList visibleTexts() const;
    // Whether a visible text contains `text`.
    bool shows(const QString &text) const;

    // Why the last step failed.
    QString why() const { return _why; }
    // The focus and the visible texts, for a failure message.
    QString describe() const;

private:
    bool fail(const QString &reason);
    bool clickWhere(const std::function<QWidget *()> &which, const QString &name);
    QList<QWidget *> windows() const;

    QPointer<QWidget> _window;
    int _timeoutMs;
    QString _why;
};

} // namespace testing_support
