/*
 * Asks Qt for the system's zone anew on each call.
 */
#include "platform/system_device_zone.h"

namespace platform {

QTimeZone SystemDeviceZone::zone() const
{
    return QTimeZone::systemTimeZone();
}

} // namespace platform
