#include "services/shell/current_route_service.h"

#include <algorithm>

CurrentRouteService::CurrentRouteService(QObject *parent) : QObject(parent)
{
}

void CurrentRouteService::observe(core::NavigationService &navigation)
{
    if (_navigation)
        disconnect(_navigation, nullptr, this, nullptr);
    _navigation = &navigation;
    connect(&navigation, &core::NavigationService::routeEvent, this, &CurrentRouteService::onRouteEvent);
}

QString CurrentRouteService::current() const
{
    for (qsizetype i = _pageRoutes.size() - 1; i >= 0; --i)
        if (!_pageRoutes[i].isEmpty())
            return _pageRoutes[i];
    return {};
}

QStringList CurrentRouteService::stack() const
{
    QStringList named;
    for (const QString &name : _pageRoutes)
        if (!name.isEmpty())
            named << name;
    return named;
}

CurrentRouteService::LeaveGuardRemover CurrentRouteService::addLeaveGuard(LeaveGuard guard)
{
    const int id = _nextGuardId++;
    _leaveGuards.append({id, std::move(guard)});
    QPointer<CurrentRouteService> self(this);
    return [self, id] {
        if (!self)
            return;
        auto &guards = self->_leaveGuards;
        const auto it = std::find_if(guards.begin(), guards.end(), [id](const auto &entry) { return entry.first == id; });
        if (it != guards.end())
            guards.erase(it);
    };
}

core::Task<bool> CurrentRouteService::confirmLeave()
{
    // A copy, newest first: an editor that closes (or opens) while a guard
    // asks the therapist must not disturb the round.
    QList<LeaveGuard> guards;
    for (auto it = _leaveGuards.crbegin(); it != _leaveGuards.crend(); ++it)
        guards.append(it->second);
    for (const LeaveGuard &guard : guards) {
        const bool allowed = co_await guard();
        if (!allowed)
            co_return false;
    }
    co_return true;
}

void CurrentRouteService::onRouteEvent(core::RouteEventKind kind, const QString &route, bool isPopup,
                                       const QString &previousRoute)
{
    switch (kind) {
    case core::RouteEventKind::Push:
        _push(Route{route, isPopup});
        break;
    case core::RouteEventKind::Pop:
    case core::RouteEventKind::Remove:
        _remove(Route{route, isPopup});
        break;
    case core::RouteEventKind::Replace:
        // The navigation replaces pages only, and names the old page as the
        // previous route.
        _replace(Route{previousRoute, false}, Route{route, isPopup});
        break;
    }
}

void CurrentRouteService::_push(const Route &route)
{
    if (route.isPopup)
        ++_popupCount;
    else
        _pageRoutes.append(route.name);
    _changed();
}

void CurrentRouteService::_remove(const Route &route)
{
    if (route.isPopup) {
        if (_popupCount == 0)
            return;
        --_popupCount;
        _changed();
        return;
    }
    // Pages leave from the top down, so the newest page of that name is the one.
    const qsizetype index = _pageRoutes.lastIndexOf(route.name);
    if (index < 0)
        return;
    _pageRoutes.removeAt(index);
    _changed();
}

void CurrentRouteService::_replace(const Route &oldRoute, const Route &newRoute)
{
    const qsizetype index = oldRoute.isPopup ? -1 : _pageRoutes.lastIndexOf(oldRoute.name);
    if (index >= 0 && !newRoute.isPopup) {
        _pageRoutes[index] = newRoute.name;
        _changed();
        return;
    }
    _remove(oldRoute);
    _push(newRoute);
}

void CurrentRouteService::_changed()
{
    // Listeners (the shell's sidebar, back links) hear once per turn of the
    // event loop, after every page a clear-and-show removes is gone.
    if (_notifyPending)
        return;
    _notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _notifyPending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

#include "moc_current_route_service.cpp"
