#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <optional>

// Push notifications of the signed-in user. Sign-out asks it to forget the
// device; it is looked up only when the locator has it.
class APP_EXPORT PushNotificationService
{
public:
    virtual ~PushNotificationService();

    // Stops push registration and asks the service to forget the last
    // registered device token, if any. Failures are logged, never raised.
    virtual core::Task<> unregisterDevice() = 0;
    // Registers this device for push notifications. The desktop has no
    // messaging service, so it returns at once doing nothing.
    virtual core::Task<> registerDevice();
    // Opens the chat thread a notification asked for before the first screen
    // was chosen; does nothing when none did (never, on Windows).
    virtual void consumePendingChatNavigation();
    // The session whose notification opened the application, once; absent
    // afterwards and when no notification did (always, on Windows).
    virtual std::optional<QString> takeInitialSesionId();
};
