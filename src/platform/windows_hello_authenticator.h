#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "app_export.h"
#include "platform/device_authenticator.h"

namespace platform {

// Windows Hello through the user-consent verifier. The prompt is parented to
// the application's window through the interop interface (the plain call from
// a desktop process opens it unparented, often behind the window). Results of
// the asynchronous operations are polled on the scheduler, so nothing blocks
// the UI thread.
class APP_EXPORT WindowsHelloAuthenticator final : public DeviceAuthenticator
{
public:
    static constexpr qint64 kPollMs = 100;

    core::Task<DeviceAuthAvailability> availability() override;
    core::Task<DeviceAuthOutcome> authenticate(QString reason) override;
};

} // namespace platform

#endif // Q_OS_WIN
