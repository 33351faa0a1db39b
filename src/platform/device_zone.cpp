/*
 * Defines the zone interface's virtual destructor outside its header.
 */
#include "platform/device_zone.h"

namespace platform {

DeviceZone::~DeviceZone() = default;

} // namespace platform
