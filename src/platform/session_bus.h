#pragma once

#include "app_export.h"

namespace platform {

// Whether this computer can have a desktop session bus for this program to
// reach: on Linux, an address in DBUS_SESSION_BUS_ADDRESS, the user's bus
// socket in XDG_RUNTIME_DIR, or an X display on which one can be started on
// demand; elsewhere always. Without one there is no keyring (the Secret
// Service and KWallet answer on it) and no desktop portal, and asking for
// them costs a connection thread and an answer that can only be a failure.
APP_EXPORT bool sessionBusReachable();

} // namespace platform
