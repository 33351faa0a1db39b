#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/navigation_service.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Which pages are open, bottom to top, and how many popups (dialogs, sheets,
// side panels) sit above them. The desktop shell marks the current section
// from it and leaves Ctrl+K alone while a popup is open; screens word their
// back links from the stack.
//
// It also keeps the leave guards of editors with unsaved changes (a note
// template, an intake form): before the shell switches section it asks
// `confirmLeave`, and any guard can keep the therapist where they are.
class APP_EXPORT CurrentRouteService : public QObject
{
    Q_OBJECT

public:
    // Answers whether leaving is allowed; may ask the therapist first. The
    // guard object is kept alive while its answer is awaited.
    using LeaveGuard = std::function<core::Task<bool>()>;
    // Removes the guard it was returned for.
    using LeaveGuardRemover = std::function<void()>;

    explicit CurrentRouteService(QObject *parent = nullptr);

    // Follows the main window's navigation from now on (done once, by the root
    // screen). Routes opened before are not known.
    void observe(core::NavigationService &navigation);

    // The topmost page that has a name; empty when none has.
    QString current() const;
    // The named pages, bottom to top.
    QStringList stack() const;
    // Open popups; above zero the shell treats a popup as on top.
    int popupCount() const { return _popupCount; }

    LeaveGuardRemover addLeaveGuard(LeaveGuard guard);
    // Asks the guards, newest first, and stops at the first that does not
    // agree. True when all agree or there are none.
    core::Task<bool> confirmLeave();

signals:
    // The stack or the popup count changed. Several changes in one turn of
    // the event loop (a clear-and-show removes many pages) give one signal,
    // after them.
    void changed();

private:
    struct Route {
        QString name;
        bool isPopup = false;
    };

    void onRouteEvent(core::RouteEventKind kind, const QString &route, bool isPopup, const QString &previousRoute);
    void _push(const Route &route);
    void _remove(const Route &route);
    void _replace(const Route &oldRoute, const Route &newRoute);
    void _changed();

    QPointer<core::NavigationService> _navigation;
    // Page names bottom to top; an unnamed page is kept as an empty name.
    QStringList _pageRoutes;
    int _popupCount = 0;
    bool _notifyPending = false;
    QList<std::pair<int, LeaveGuard>> _leaveGuards;
    int _nextGuardId = 1;
};
