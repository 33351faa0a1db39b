#pragma once

#include "app_export.h"

#include <QTimeZone>

namespace platform {

// The zone the computer's clock runs in. Injected because Qt caches the system
// zone per process and Windows ignores TZ, so tests pin it through this seam.
class APP_EXPORT DeviceZone
{
public:
    virtual ~DeviceZone();
    virtual QTimeZone zone() const = 0;
};

} // namespace platform
