/*
 * Carries out the page's actions through services from the locator. Sharing runs under a busy key
 * that the compact page also reads, while opening the invitations page is spawned and not waited
 * for.
 */
#include "ui/views/account/comunidad/comunidad_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/account/colleague_invite_service.h"

namespace {

// Drops the page's QVariant result, turning its task into the Task<> spawned below.
core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

ComunidadViewModel::ComunidadViewModel(QObject *parent) : core::BaseViewModel(parent)
{
}

core::Task<> ComunidadViewModel::invitarColegas()
{
    const QString key = invitarKey();
    // A second call during a share ends here, before the service is asked.
    if (busy(key))
        co_return;
    co_await runBusy(key, core::locator().get<ColleagueInviteService>().compartir());
}

void ComunidadViewModel::openInvitarColegas()
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToInvitarColegasView()), "ComunidadViewModel.openInvitarColegas");
}

void ComunidadViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool ComunidadViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}
