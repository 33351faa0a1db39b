#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>
#include <QUrl>

#include <stdexcept>

namespace platform {

// The person closed the sign-in window, or it timed out.
class APP_EXPORT WebAuthCanceled : public std::runtime_error
{
public:
    WebAuthCanceled() : std::runtime_error("CANCELED") {}
    static QString code() { return QStringLiteral("CANCELED"); }
};

// Shows a provider's sign-in page and completes with the first address of the
// application's own scheme that the page leads to.
class APP_EXPORT WebAuthSession
{
public:
    virtual ~WebAuthSession();

    // Fails with WebAuthCanceled on cancellation or after `timeoutMs`.
    virtual core::Task<QUrl> open(QUrl url, QString callbackScheme, qint64 timeoutMs) = 0;
};

} // namespace platform
