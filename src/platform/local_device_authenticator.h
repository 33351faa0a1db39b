#pragma once

#include "app_export.h"
#include "platform/device_authenticator.h"

#include <memory>

namespace platform {

// The authenticator of the computer the application runs on: Windows Hello on
// Windows; elsewhere none, so the privacy cover asks for proof of identity
// another way.
class APP_EXPORT LocalDeviceAuthenticator final : public DeviceAuthenticator
{
public:
    LocalDeviceAuthenticator();
    ~LocalDeviceAuthenticator() override;

    core::Task<DeviceAuthAvailability> availability() override;
    core::Task<DeviceAuthOutcome> authenticate(QString reason) override;

private:
    // Null where the platform has no authenticator.
    std::unique_ptr<DeviceAuthenticator> _platform;
};

} // namespace platform
