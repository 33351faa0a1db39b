#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <QUrl>

#include <exception>

// Opens a TCP connection to the address's host (its port, else 443 for https
// and 80 otherwise) and closes it at once without sending anything: true when it
// connects within 4 s, false when it is refused, fails or the time passes. An
// address without host answers true without probing.
APP_EXPORT core::Task<bool> probeInternet(QUrl address, core::Scheduler &scheduler);

// Tells a network that is down from a server that refused: the upload machinery
// treats only connection-type failures as offline, and probes the API server
// itself to learn when the network is back. No platform connectivity plug-in.
class APP_EXPORT ConnectivityService
{
public:
    static constexpr qint64 probeTimeoutMs = 4000;

    // Product: the API base URL setting and the application's scheduler.
    ConnectivityService();
    ConnectivityService(QUrl apiBaseUrl, core::Scheduler &scheduler);

    // Probes the API server. Callers that ask while a probe runs share it, so a
    // burst of checks costs one handshake.
    core::Task<bool> hasInternet();

    // The port a probe of `address` opens: its own, else 443 for https and 80.
    static int probePortFor(const QUrl &address);

    // True only for a failure of our HTTP client whose kind is a connection
    // time-out, send time-out, receive time-out or connection error.
    static bool isOfflineError(const std::exception_ptr &error);

private:
    QUrl _apiBaseUrl;
    core::Scheduler &_scheduler;
    core::SharedTask<bool> _pendingProbe;
};
