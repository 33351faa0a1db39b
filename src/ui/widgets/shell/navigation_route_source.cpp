/*
 * Answers the shell's questions about pages and popups by asking the navigation service anew on
 * each call, so nothing is cached here. When the service is null or already destroyed, the answers
 * are an empty name, an empty list and 0.
 */
#include "ui/widgets/shell/navigation_route_source.h"

#include "core/navigation_service.h"

NavigationRouteSource::NavigationRouteSource(core::NavigationService *navigation, QObject *parent)
    : ShellRouteSource(parent), _navigation(navigation)
{
    if (_navigation)
        connect(_navigation, &core::NavigationService::routeEvent, this, &ShellRouteSource::changed);
}

QString NavigationRouteSource::current() const
{
    return _navigation ? _navigation->currentRoute() : QString();
}

QStringList NavigationRouteSource::stack() const
{
    return _navigation ? _navigation->pageStack() : QStringList();
}

int NavigationRouteSource::popupCount() const
{
    return _navigation ? _navigation->popupCount() : 0;
}

core::Task<bool> NavigationRouteSource::confirmLeave()
{
    co_return true;
}

#include "moc_navigation_route_source.cpp"
