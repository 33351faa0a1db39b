/*
 * Writes reported errors as warnings under one logging category; no method here suspends, and
 * initialize and setUser do nothing.
 */
#include "services/shell/crash_reporting_service.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCrashReporting, "halvora.crash")

core::Task<> CrashReportingService::initialize()
{
    co_return;
}

core::Task<> CrashReportingService::recordError(QString error, QString stack, bool fatal)
{
    Q_UNUSED(fatal);
    // noquote keeps the stack's line breaks as real lines instead of escaped text.
    qCWarning(lcCrashReporting).noquote() << QStringLiteral("Unhandled error: ") + error + QLatin1Char('\n') + stack;
    co_return;
}

core::Task<> CrashReportingService::recordFrameworkError(QString details)
{
    qCWarning(lcCrashReporting).noquote() << details;
    co_return;
}

core::Task<> CrashReportingService::setUser(QString userId)
{
    Q_UNUSED(userId);
    co_return;
}
