#include "ui/common/tab_navigation.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"

TabNavigation::~TabNavigation() = default;

core::NavigationService &TabNavigation::tabNavigationService() const
{
    return core::ServiceLocator::instance().get<core::NavigationService>();
}

core::Task<> TabNavigation::onTabSelected(AppTab tab)
{
    if (currentTab() == tab)
        co_return;
    tabNavigationService().clearStackAndShow(AppTabs::rootRoute(tab));
    co_return;
}
