#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

// Where errors nobody handled end up. The desktop build has no crash reporter,
// so every error is written to the log and the application goes on.
class APP_EXPORT CrashReportingService
{
public:
    core::Task<> initialize();

    // "Unhandled error: <error>" followed by a line break and the stack (or
    // where the error was caught, when no stack exists).
    core::Task<> recordError(QString error, QString stack, bool fatal = false);
    // A failure inside the widget machinery (painting, layout): shown on the
    // console the way the toolkit shows its own errors.
    core::Task<> recordFrameworkError(QString details);
    core::Task<> setUser(QString userId);
};
