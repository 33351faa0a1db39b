/*
 * Answers whether the API server can be reached by racing a TCP connect against a timer.
 * hasInternet starts probeInternet only when no probe is in flight, and callers that overlap await
 * the same result. A settled result is not reused, so the next call probes again. isOfflineError
 * stands apart: it classifies a failure already caught and opens no connection.
 */
#include "services/shell/connectivity_service.h"

#include "config/app_settings.h"
#include "core/app_time.h"
#include "core/http_failure.h"
#include "core/promise.h"

#include <QTcpSocket>

#include <memory>

namespace {
// Defers deletion to the event loop, because the probe may resume from within a signal of the very
// socket it is about to drop.
struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};
} // namespace

core::Task<bool> probeInternet(QUrl address, core::Scheduler &scheduler)
{
    const QString host = address.host();
    if (host.isEmpty())
        co_return true;
    const int port = ConnectivityService::probePortFor(address);

    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket);
    core::Promise<bool> connected;
    QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(), [connected]() mutable { connected.resolve(true); });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, socket.get(),
                     [connected](QAbstractSocket::SocketError) mutable { connected.resolve(false); });
    core::TimerHandle limit = scheduler.once(ConnectivityService::probeTimeoutMs,
                                             [connected]() mutable { connected.resolve(false); });
    socket->connectToHost(host, quint16(port));
    const bool reached = co_await connected.wait();
    limit.cancel();
    // Disconnected before the abort, so nothing the teardown emits can reach the promise again.
    QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
    socket->abort();
    co_return reached;
}

ConnectivityService::ConnectivityService()
    : ConnectivityService(QUrl(AppSettings::current().apiBaseUrl), core::appScheduler())
{
}

ConnectivityService::ConnectivityService(QUrl apiBaseUrl, core::Scheduler &scheduler)
    : _apiBaseUrl(std::move(apiBaseUrl)), _scheduler(scheduler)
{
}

int ConnectivityService::probePortFor(const QUrl &address)
{
    return address.port(address.scheme() == QLatin1String("https") ? 443 : 80);
}

core::Task<bool> ConnectivityService::hasInternet()
{
    if (!_pendingProbe.isValid() || _pendingProbe.isSettled())
        _pendingProbe = core::SharedTask<bool>(probeInternet(_apiBaseUrl, _scheduler));
    // The local copy holds on to this probe while it is awaited, even if a later caller replaces
    // the member.
    const core::SharedTask<bool> pending = _pendingProbe;
    co_return co_await pending.result();
}

bool ConnectivityService::isOfflineError(const std::exception_ptr &error)
{
    return core::isOfflineFailure(error);
}
