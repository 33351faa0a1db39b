/*
 * Answers the shell's questions by forwarding them to the application's services and reducing
 * their records to the shell's own small types. The agenda and the session service come in by
 * reference; chat, credits, session launch and navigation are looked up in the locator. Changes in
 * the agenda, chat and credits are passed on as the shell's own signals, so a listener needs to
 * know none of those classes.
 */
#include "app/app_shell_services.h"

#include "core/service_locator.h"
#include "services/account/creditos_api_service.h"
#include "services/chat/chat_state_service.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/recording/session_launch_service.h"
#include "services/session/auth_service.h"

#include <stdexcept>

// Both references are kept but not owned, so the two services must outlive this object. Chat and
// credits are connected only if they are registered by now: one registered later is never heard,
// although unreadChatCount() would still find it.
AppShellServices::AppShellServices(StaffAgendaService &agenda, AuthService &auth, QObject *parent)
    : ShellServices(parent), _agenda(agenda), _auth(auth)
{
    connect(&_agenda, &StaffAgendaService::changed, this, &ShellServices::agendaChanged);
    if (core::locator().isRegistered<ChatStateService>())
        connect(&core::locator().get<ChatStateService>(), &ChatStateService::changed, this,
                &ShellServices::chatChanged);
    if (core::locator().isRegistered<CreditosApiService>())
        connect(&core::locator().get<CreditosApiService>(), &CreditosApiService::miosLoaded, this,
                [this](const models::MisCreditosDto &record) {
                    emit creditsLoaded(ShellCredits{record.saldo(), record.consumidos(), record.totalCargado()});
                });
}

AppShellServices::~AppShellServices() = default;

int AppShellServices::pendingRequestsCount() const
{
    return int(_agenda.pendingRequests().size());
}

core::Task<> AppShellServices::refreshPendingRequests()
{
    co_await _agenda.refreshPendingRequests();
}

int AppShellServices::unreadChatCount() const
{
    return core::locator().isRegistered<ChatStateService>() ? core::locator().get<ChatStateService>().totalUnreadCount()
                                                            : 0;
}

bool AppShellServices::isPatientSession() const
{
    return _auth.isPatientSession();
}

std::optional<QString> AppShellServices::photoUrl() const
{
    return std::nullopt;
}

core::Task<ShellProfile> AppShellServices::myProfile()
{
    const models::UserProfileDto profile = co_await _auth.myProfile();
    ShellProfile shown{profile.name(), profile.surname(), profile.userName()};
    co_return shown;
}

core::Task<ShellCredits> AppShellServices::getMios()
{
    const models::MisCreditosDto creditos = co_await core::locator().get<CreditosApiService>().getMios();
    ShellCredits shown{creditos.saldo(), creditos.consumidos(), creditos.totalCargado()};
    co_return shown;
}

core::Task<> AppShellServices::startManualSession()
{
    co_await core::locator().get<SessionLaunchService>().startManualSession();
}

// The id is taken by value so that it lives in the coroutine's frame across the await; a reference
// could dangle once the caller has moved on. The local navigation object stays alive there in the
// same way.
core::Task<QVariant> AppShellServices::navigateToPatientDetailView(QString pacienteId)
{
    // The palette's choice: over a page whose change is on its way, the
    // record opens once the answer is in.
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>(), core::Asker::person);
    const std::optional<QString> id = pacienteId;
    QVariant result = co_await navigation.navigateToPatientDetailView(id);
    co_return result;
}
