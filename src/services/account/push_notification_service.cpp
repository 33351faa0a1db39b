#include "services/account/push_notification_service.h"

PushNotificationService::~PushNotificationService() = default;

core::Task<> PushNotificationService::registerDevice()
{
    co_return;
}

void PushNotificationService::consumePendingChatNavigation()
{
}

std::optional<QString> PushNotificationService::takeInitialSesionId()
{
    return std::nullopt;
}
