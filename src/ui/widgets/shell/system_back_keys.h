#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class CurrentRouteService;
class QKeyEvent;
class QShortcut;

namespace core {
class NavigationService;
}

// The computer's "back": Esc and Alt+Left close the top page when there is a
// page under it, as a phone's back does on screens that have no back control
// of their own. Esc counts only when no element took it for itself (a dialog
// closes itself on Esc, a field may use the key). Alt+Left and the back key
// are a shortcut of the window: buttons and scrolling areas take Left whatever
// the modifiers, so as a plain key it never got past them. A control with a
// back of its own (a wizard's steps, an open drawer) gets it first while the
// focus is inside it. Both count only while no popup is open and the pages
// are on screen (not under the privacy lock's cover). The page's leave guards
// are asked first.
class APP_EXPORT SystemBackKeys : public QObject
{
    Q_OBJECT

public:
    // `pages`: the page area; `routes` (may be null) holds the leave guards.
    SystemBackKeys(core::NavigationService &navigation, QWidget *pages, CurrentRouteService *routes,
                   QObject *parent = nullptr);

    // Hears the keys that reach `widget` without being taken on the way (the
    // application's root, and its window for when nothing has the focus).
    void watch(QWidget *widget);

    static bool isBackKey(const QKeyEvent &event);

    // Alt+Left with the focus inside `owner` goes to `handler` first; it
    // returns whether it went back itself (otherwise the page goes). Esc
    // reaches `owner` as a key, as before.
    static void setOwnBack(QWidget *owner, std::function<bool()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayGoBack() const;
    core::Task<> goBack();

    core::NavigationService &_navigation;
    QPointer<QWidget> _pages;
    QPointer<CurrentRouteService> _routes;
    QList<QPointer<QWidget>> _watched;
    // On the first widget watched; the others are in its window.
    QPointer<QShortcut> _shortcut;
    bool _asking = false;
    core::AliveToken _alive;
};
