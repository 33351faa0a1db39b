#include "app/app_shell_services.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/chat/chat_state_service.h"
#include "services/session/auth_service.h"

AppShellServices::AppShellServices(QObject *parent) : ShellServices(parent)
{
    if (core::locator().isRegistered<ChatStateService>())
        connect(&core::locator().get<ChatStateService>(), &ChatStateService::changed, this,
                &ShellServices::chatChanged);
}

int AppShellServices::pendingRequestsCount() const
{
    return 0;
}

core::Task<> AppShellServices::refreshPendingRequests()
{
    co_return;
}

int AppShellServices::unreadChatCount() const
{
    return core::locator().isRegistered<ChatStateService>() ? core::locator().get<ChatStateService>().totalUnreadCount()
                                                            : 0;
}

bool AppShellServices::isPatientSession() const
{
    return core::locator().isRegistered<AuthService>() && core::locator().get<AuthService>().isPatientSession();
}

std::optional<QString> AppShellServices::photoUrl() const
{
    return core::locator().isRegistered<AuthService>() ? core::locator().get<AuthService>().photoUrl() : std::nullopt;
}

core::Task<ShellProfile> AppShellServices::myProfile()
{
    const models::UserProfileDto profile = co_await core::locator().get<AuthService>().myProfile();
    ShellProfile out{profile.name(), profile.surname(), profile.userName()};
    co_return out;
}

core::Task<ShellCredits> AppShellServices::getMios()
{
    ShellCredits none;
    co_return none;
}

core::Task<> AppShellServices::startManualSession()
{
    co_return;
}

core::Task<QVariant> AppShellServices::navigateToPatientDetailView(QString pacienteId)
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    const QVariant result = co_await navigation.navigateToPatientDetailView(pacienteId);
    co_return result;
}
