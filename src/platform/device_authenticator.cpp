/*
 * Defines the authenticator interface's virtual destructor outside its header.
 */
#include "platform/device_authenticator.h"

namespace platform {

DeviceAuthenticator::~DeviceAuthenticator() = default;

} // namespace platform
