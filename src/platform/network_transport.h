#pragma once

#include "app_export.h"
#include "core/http_transport.h"
#include "core/scheduler.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The product wire: one QNetworkAccessManager on the UI thread, redirects never
// followed, no cookies, per-phase time-outs on the scheduler. The manager is
// made for the first request: the services that own a transport are made at
// start-up, and the sign-in page sends nothing until a person signs in.
//
// Qt runs at most six requests to one server at once and queues the rest.
// A request that may wait in that queue behind slow answers is not timed
// until Qt opens a connection for it, starts sending it, or has a free place
// for it, so a slow server is never mistaken for one that cannot be reached,
// and a server that never answers still ends every request.
class APP_EXPORT NetworkTransport final : public core::Transport
{
public:
    static constexpr int requestsPerServerAtOnce = 6;

    explicit NetworkTransport(core::Scheduler &scheduler);
    ~NetworkTransport() override;

    core::Task<core::TransportReply> send(core::TransportRequest request) override;

    QNetworkAccessManager &manager();

    // The requests under way per server ("scheme://host:port"), oldest first;
    // a request held back is told when it has moved up to a free place.
    struct Lines {
        struct Entry {
            quint64 id = 0;
            std::function<void()> onTakenUp;
        };
        QHash<QString, QList<Entry>> byServer;
        quint64 lastId = 0;
    };

private:
    core::Scheduler &_scheduler;
    std::unique_ptr<QNetworkAccessManager> _manager;
    // Shared with the requests themselves, which may end after this transport.
    std::shared_ptr<Lines> _lines = std::make_shared<Lines>();
};

} // namespace platform
