#include "services/account/push_notification_service.h"

PushNotificationService::~PushNotificationService() = default;

void PushNotificationService::consumePendingChatNavigation()
{
}

std::optional<QString> PushNotificationService::takeInitialSesionId()
{
    return std::nullopt;
}
