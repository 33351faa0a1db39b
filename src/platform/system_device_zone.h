#pragma once

#include "app_export.h"
#include "platform/device_zone.h"

namespace platform {

// The operating system's zone as Qt reports it.
class APP_EXPORT SystemDeviceZone final : public DeviceZone
{
public:
    QTimeZone zone() const override;
};

} // namespace platform
