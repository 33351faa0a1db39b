#pragma once

#include "app_export.h"
#include "platform/hub_negotiate_client.h"

namespace core {
class Transport;
}

namespace platform {

// Negotiation over the application's shared wire (ApiService's transport)
// instead of a network manager per connection: a hub that retries every few
// seconds while the server is away then opens no new managers. It goes
// around the REST client's interceptors on purpose: no timestamp rewriting,
// no rate-limit retry, and the hub puts its own bearer token in the headers.
class APP_EXPORT TransportHubNegotiateClient final : public HubNegotiateClient
{
public:
    TransportHubNegotiateClient(core::Transport &transport, core::Scheduler &scheduler);

    core::Task<Reply> post(QUrl url, Headers headers, qint64 timeoutMs) override;

private:
    core::Transport &_transport;
};

} // namespace platform
