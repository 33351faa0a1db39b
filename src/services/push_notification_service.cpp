/*
 * Holds only the defaulted destructor of PushNotificationService, kept out of line.
 */
#include "services/push_notification_service.h"

PushNotificationService::~PushNotificationService() = default;
