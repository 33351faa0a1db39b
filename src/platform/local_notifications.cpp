/*
 * Answers null, so callers must test the pointer first.
 */
#include "platform/local_notifications.h"

namespace platform {

LocalNotifications::~LocalNotifications() = default;

LocalNotifications *LocalNotifications::platformInstance()
{
    return nullptr;
}

} // namespace platform
