/*
 * Switches tabs by clearing the page stack and showing the chosen tab's root route, after the
 * current page has had its chance to refuse. Without a registered route service there is no
 * question and the switch is immediate.
 */
#include "ui/common/tab_navigation.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/shell/current_route_service.h"

#include <QPointer>

TabNavigation::~TabNavigation() = default;

core::NavigationService &TabNavigation::tabNavigationService() const
{
    return core::ServiceLocator::instance().get<core::NavigationService>();
}

core::Task<> TabNavigation::onTabSelected(AppTab tab)
{
    if (currentTab() == tab)
        co_return;
    // Another tab drops every page: a page with typed, unsent text asks first.
    core::NavigationService &navigation = tabNavigationService();
    if (core::locator().isRegistered<CurrentRouteService>()) {
        // The service may be destroyed while the question is pending, so the reference is used
        // afterwards only if this pointer is still set.
        const QPointer<core::NavigationService> alive(&navigation);
        const bool mayLeave = co_await core::locator().get<CurrentRouteService>().confirmLeave();
        if (!mayLeave || !alive)
            co_return;
    }
    navigation.clearStackAndShow(AppTabs::rootRoute(tab));
}
