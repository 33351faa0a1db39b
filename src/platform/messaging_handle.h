#pragma once

#include "app_export.h"
#include "core/async.h"
#include "platform/push_message.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// The push-messaging facility of the platform: permission, the device's
// token, the notice that launched the program and the notices that arrive
// or are opened later. The desktop has none: its factory answers no handle,
// and the push service then does nothing at all.
class APP_EXPORT MessagingHandle
{
public:
    virtual ~MessagingHandle();

    // False when the user denied notices.
    virtual core::Task<bool> requestPermission() = 0;
    // The device's token, or none; may fail.
    virtual core::Task<std::optional<QString>> getToken() = 0;
    virtual core::Task<> deleteToken() = 0;
    // The notice whose opening launched the program, or none.
    virtual core::Task<std::optional<PushMessage>> getInitialMessage() = 0;

    // Each listener is set once and kept for the life of the handle.
    virtual void onTokenRefresh(std::function<void(QString)> listener) = 0;
    virtual void onMessageOpened(std::function<void(PushMessage)> listener) = 0;
    virtual void onForegroundMessage(std::function<void(PushMessage)> listener) = 0;

    // The product's handle: none on this desktop program.
    static MessagingHandle *platformInstance();
};

} // namespace platform
