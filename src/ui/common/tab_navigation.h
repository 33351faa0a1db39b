#pragma once

#include "app_export.h"
#include "core/async.h"
#include "ui/common/app_tab.h"

#include <optional>

namespace core {
class NavigationService;
}

// Mixed into the view models of the screens that show the bottom navigation:
// choosing another tab clears the page stack and opens that tab's root
// screen; choosing the screen's own tab does nothing.
class APP_EXPORT TabNavigation
{
public:
    virtual ~TabNavigation();

    core::Task<> onTabSelected(AppTab tab);

protected:
    // The host screen's own tab; none on screens without one (the agenda).
    virtual std::optional<AppTab> currentTab() const = 0;
    // The locator's navigation service unless a host says otherwise.
    virtual core::NavigationService &tabNavigationService() const;
};
