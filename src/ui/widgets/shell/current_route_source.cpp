#include "ui/widgets/shell/current_route_source.h"

#include "services/shell/current_route_service.h"

CurrentRouteSource::CurrentRouteSource(CurrentRouteService *routes, QObject *parent)
    : ShellRouteSource(parent), _routes(routes)
{
    if (_routes)
        connect(_routes, &CurrentRouteService::changed, this, &ShellRouteSource::changed);
}

QString CurrentRouteSource::current() const
{
    return _routes ? _routes->current() : QString();
}

QStringList CurrentRouteSource::stack() const
{
    return _routes ? _routes->stack() : QStringList();
}

int CurrentRouteSource::popupCount() const
{
    return _routes ? _routes->popupCount() : 0;
}

core::Task<bool> CurrentRouteSource::confirmLeave()
{
    // Without the tracking there is no editor to ask.
    if (!_routes)
        co_return true;
    co_return co_await _routes->confirmLeave();
}

#include "moc_current_route_source.cpp"
