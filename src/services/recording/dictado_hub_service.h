#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "platform/hub_connection.h"
#include "services/recording/dictado_hub_event.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The real-time side of dictation: a connection to the dictation hub, opened
// fresh for every dictation, on which the microphone's audio goes out in
// Base64 pieces and partial and final transcripts come back as events.
class APP_EXPORT DictadoHubService : public QObject
{
    Q_OBJECT

public:
    using TokenSource = std::function<core::Task<std::optional<QString>>()>;
    using EventStream = BroadcastStream<DictadoHubEvent>;
    // Whether the API server takes a connection (a reachability probe).
    using Probe = std::function<core::Task<bool>()>;

    static constexpr qint64 negotiateTimeoutMs = 2000;
    static const QList<qint64> &reconnectDelaysMs();
    // While the connection is lost, the server is probed this often: the
    // later reconnect waits are long (10 s, 30 s), and a dictation should go
    // on within moments of the network coming back, not at the next attempt.
    static constexpr qint64 probeEveryMs = 2000;

    // `probe` none: a TCP connection to the hub's host.
    DictadoHubService(QUrl apiBaseUrl, TokenSource freshAccessToken, core::Scheduler &scheduler,
                      QObject *parent = nullptr, Probe probe = {});
    ~DictadoHubService() override;

    // The API base URL without one trailing "/" + "/signalr-hubs/dictado-nota".
    static QUrl hubUrlFor(const QUrl &apiBaseUrl);
    const QUrl &url() const { return _url; }
    // Each connection serves the account session at work when it starts and
    // closes when that session ends (the application's API sessions): a
    // dictation never goes on into the next account.
    void followSessions(core::SessionScope &sessions) { _sessions = &sessions; }

    // Connects when needed, then invokes "Iniciar".
    core::Task<> iniciar();
    // Invokes "Audio" with the Base64 text of the bytes; nothing for none.
    // Throws DictadoStateError("Dictado desconectado.") when not connected.
    core::Task<> enviarAudio(QByteArray bytes);
    // Invokes "Detener". Throws DictadoSinConexionError when the hub is not
    // connected: the server cannot send the final text then.
    core::Task<> detener();
    // Stops and forgets the connection; never throws.
    core::Task<> desconectar();

    bool isConnected() const { return _connection && _connection->isConnected(); }
    // Lost and trying to come back by itself.
    bool isReconnecting() const;
    const std::shared_ptr<EventStream> &events() const { return _events; }
    const platform::HubConnection *hubConnection() const { return _connection.get(); }

signals:
    // The connection dropped while in use; it reconnects by itself.
    void conexionPerdida();
    // It came back as a new connection, on which the server holds no dictation.
    void reconectada();
    // It dropped and did not come back, or the server closed it for good.
    void conexionCerrada();

private:
    core::Task<> ensureConnected();
    void watch(platform::HubConnection &connection);
    // Stops a connection this service no longer uses, without telling anyone.
    static core::Task<> stopQuietly(std::unique_ptr<platform::HubConnection> connection, QObject *watcher);
    core::Task<QString> accessToken();
    void attachHandlers(platform::HubConnection &connection);
    void followLoss(bool lost);
    core::Task<> probeOnce();
    // One attempt on a new connection ahead of the reconnect loop's next
    // one; taken in place of the lost connection when it opens.
    core::Task<> reconnectEarly();
    platform::HubOptions connectionOptions() const;

    QUrl _url;
    TokenSource _freshAccessToken;
    core::Scheduler &_scheduler;
    Probe _probe;
    core::SessionScope *_sessions = nullptr;
    std::unique_ptr<platform::HubConnection> _connection;
    core::TimerHandle _probeTimer;
    bool _probing = false;
    // One early attempt per wait of the reconnect loop, so a server that is
    // up but refuses is not asked more than twice as often.
    bool _earlyTried = false;
    bool _earlyRunning = false;
    bool _handlersAttached = false;
    std::shared_ptr<EventStream> _events = EventStream::create();
    core::AliveToken _alive;
};
