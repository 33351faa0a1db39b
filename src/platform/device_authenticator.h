#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

namespace platform {

// Whether this computer can verify the person in front of it.
enum class DeviceAuthAvailability {
    available,
    notAvailable, // no authenticator at all (every Linux build, PCs without Windows Hello)
    notEnrolled,  // the authenticator exists but no PIN, face or fingerprint is set up
};

// How one verification prompt ended.
enum class DeviceAuthOutcome {
    verified,
    failed,       // the person could not be verified
    cancelled,    // the prompt was closed
    notAvailable,
    notEnrolled,
    error,        // the platform failed for another reason
};

// The platform authenticator that unlocks the privacy cover (Windows Hello on
// Windows). Only these two calls are relied on; the prompt's dialogs and
// wording beyond the reason are the platform's.
class APP_EXPORT DeviceAuthenticator
{
public:
    virtual ~DeviceAuthenticator();

    virtual core::Task<DeviceAuthAvailability> availability() = 0;
    // Opens the platform's prompt with `reason`; device credentials such as a
    // PIN count as well as biometrics.
    virtual core::Task<DeviceAuthOutcome> authenticate(QString reason) = 0;
};

} // namespace platform
