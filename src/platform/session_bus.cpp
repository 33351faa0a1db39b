/*
 * Judges from environment variables and one file check whether a session bus can be there, without
 * connecting to it or starting one.
 */
#include "platform/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace platform {

bool sessionBusReachable()
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
#else
    return true;
#endif
}

} // namespace platform
