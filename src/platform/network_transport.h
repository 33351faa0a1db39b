#pragma once

#include "app_export.h"
#include "core/http_transport.h"
#include "core/scheduler.h"

#include <QNetworkAccessManager>

#include <memory>

namespace platform {

// The product wire: one QNetworkAccessManager on the UI thread, redirects never
// followed, no cookies, per-phase time-outs on the scheduler. The manager is
// made for the first request: the services that own a transport are made at
// start-up, and the sign-in page sends nothing until a person signs in.
class APP_EXPORT NetworkTransport final : public core::Transport
{
public:
    explicit NetworkTransport(core::Scheduler &scheduler);
    ~NetworkTransport() override;

    core::Task<core::TransportReply> send(core::TransportRequest request) override;

    QNetworkAccessManager &manager();

private:
    core::Scheduler &_scheduler;
    std::unique_ptr<QNetworkAccessManager> _manager;
};

} // namespace platform
