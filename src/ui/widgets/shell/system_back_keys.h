#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class CurrentRouteService;
class QKeyEvent;

namespace core {
class NavigationService;
}

// The computer's "back": Esc and Alt+Left close the top page when there is a
// page under it, as a phone's back does on screens that have no back control
// of their own. Only keys no element took for
// itself count (a dialog closes itself on Esc, a field may use the key), and
// only while no popup is open and the pages are on screen (not under the
// privacy lock's cover). An editor with unsaved changes is asked first.
class APP_EXPORT SystemBackKeys : public QObject
{
    Q_OBJECT

public:
    // `pages`: the page area; `routes` (may be null) holds the leave guards.
    SystemBackKeys(core::NavigationService &navigation, QWidget *pages, CurrentRouteService *routes,
                   QObject *parent = nullptr);

    // Hears the keys that reach `widget` without being taken on the way (the application's root, and its window for when nothing has
    // the focus).
    void watch(QWidget *widget);

    static bool isBackKey(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayGoBack() const;
    core::Task<> goBack();

    core::NavigationService &_navigation;
    QPointer<QWidget> _pages;
    QPointer<CurrentRouteService> _routes;
    QList<QPointer<QWidget>> _watched;
    bool _asking = false;
    core::AliveToken _alive;
};
