#pragma once

#include "app_export.h"

#include <QObject>

class QWidget;

namespace core {

// Whether the person is working with the keyboard or with the pointer just
// now, for the whole program: the kit's focus ring shows only for focus the
// keyboard brought. A key press (other than a lone modifier) says keyboard; a
// press of a mouse button or a finger, a turn of the wheel and a resize of a
// window by its frame say pointer.
//
// Qt's own answer (the window's WA_KeyboardFocusChange, the focus reason)
// does not tell: the window keeps the flag after the first Tab for good, and
// a control that is hidden or rebuilt hands its focus on with the reason of
// Tab, so a click or a resize would light a ring somewhere on the page.
class APP_EXPORT InputModality final : public QObject
{
    Q_OBJECT

public:
    // Starts watching the application's input (once; later calls do nothing).
    static void install();

    // Whether the keyboard is what the person used last. Before the first
    // input, and without an installed watcher, the window's flag answers.
    static bool keyboardInUse(const QWidget *widget);
    // Whether focus arriving at `widget` for `reason` is keyboard focus, the
    // kind that shows the ring: it is never focus a click gave, and otherwise
    // any focus while the keyboard is in use.
    static bool keyboardFocus(const QWidget *widget, Qt::FocusReason reason);
    // The control a question opened on (its safe answer), where Space and
    // Enter act now whatever the person used last: its focus shows the ring
    // until the focus moves on or the pointer is used.
    static void markAnswer(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InputModality(QObject *parent);

    enum class Kind { unknown, keyboard, pointer };
    Kind _last = Kind::unknown;
};

} // namespace core
