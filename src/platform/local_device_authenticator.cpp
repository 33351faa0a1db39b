/*
 * Forwards both questions to the platform's authenticator, which the constructor makes on Windows
 * only. Elsewhere the pointer stays null and both methods answer notAvailable without asking
 * anyone, so callers need no platform test of their own.
 */
#include "platform/local_device_authenticator.h"

#ifdef Q_OS_WIN
#include "platform/windows_hello_authenticator.h"
#endif

namespace platform {

LocalDeviceAuthenticator::LocalDeviceAuthenticator()
{
#ifdef Q_OS_WIN
    _platform = std::make_unique<WindowsHelloAuthenticator>();
#endif
}

LocalDeviceAuthenticator::~LocalDeviceAuthenticator() = default;

core::Task<DeviceAuthAvailability> LocalDeviceAuthenticator::availability()
{
    if (!_platform)
        co_return DeviceAuthAvailability::notAvailable;
    co_return co_await _platform->availability();
}

core::Task<DeviceAuthOutcome> LocalDeviceAuthenticator::authenticate(QString reason)
{
    if (!_platform)
        co_return DeviceAuthOutcome::notAvailable;
    co_return co_await _platform->authenticate(std::move(reason));
}

} // namespace platform
