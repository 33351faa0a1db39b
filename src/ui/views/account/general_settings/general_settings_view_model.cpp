/*
 * Runs the page's one request and opens the pages behind its entries. load wraps _fetch in runBusy
 * under the key that pageLoadKey also returns, which ties the outcome to the page. The open
 * methods are independent of it: each gets the navigation service and spawns the page's task
 * without waiting for it.
 */
#include "ui/views/account/general_settings/general_settings_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"

namespace {

// Turns a task with a result into one without, dropping what the page returns. The task is taken
// by value, so it lives in this coroutine's frame until the page is done.
core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

GeneralSettingsViewModel::GeneralSettingsViewModel(QObject *parent) : core::BaseViewModel(parent)
{
}

core::Task<> GeneralSettingsViewModel::load()
{
    core::Task<> work = _fetch();
    const QString key = perfilKey();
    co_await runBusy(key, std::move(work));
}

core::Task<> GeneralSettingsViewModel::_fetch()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Nothing of the reply is shown: reading it applies the clinic's time zone.
    co_await core::locator().get<BookingApiService>().staffMe();
    // The page may have closed during the request; listeners are told only while the view-model
    // lives.
    if (alive)
        notifyListeners();
}

void GeneralSettingsViewModel::openPlantillas()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToPlantillasNotaView()), "GeneralSettingsViewModel.openPlantillas");
}

void GeneralSettingsViewModel::openMarcos()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToMarcosTerapeuticosView()), "GeneralSettingsViewModel.openMarcos");
}

void GeneralSettingsViewModel::openIdioma()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToIdiomaView()), "GeneralSettingsViewModel.openIdioma");
}

void GeneralSettingsViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool GeneralSettingsViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}
