#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace platform {

// The one HTTP request a hub connection makes itself: POST .../negotiate.
// A seam of its own so the hub client does not depend on the application's
// REST client (whose interceptors, retries and time stamp rewriting do not
// apply to negotiation).
class APP_EXPORT HubNegotiateClient
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Reply {
        int status = 0;
        QByteArray body;
    };

    explicit HubNegotiateClient(core::Scheduler &scheduler = core::defaultScheduler());
    virtual ~HubNegotiateClient();

    // POSTs an empty body to `url` with `headers`. Answers any HTTP status;
    // throws HubError (Timeout after `timeoutMs` on the scheduler, Negotiate
    // when no HTTP answer arrived). Redirects are not followed and no cookies
    // are kept.
    virtual core::Task<Reply> post(QUrl url, Headers headers, qint64 timeoutMs);

private:
    core::Scheduler &_scheduler;
    // Made on the first request, so subclasses that send elsewhere make none.
    std::unique_ptr<QNetworkAccessManager> _network;
};

} // namespace platform
