#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "platform/hub_connection.h"
#include "services/notes/nota_hub_event.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class AppLifecycle;
}

// The application's one client of the clinical notes hub. It keeps a single
// hub connection for the life of the application (opened by the first join,
// never closed), joins and leaves the server's rooms, turns every hub message
// into a typed event on `events`, publishes on `connection` whether it saw the
// hub connected, and brings the connection and every wanted room back after
// network trouble: first through the hub client's own reconnect, then, once
// that gave up, through its own restart loop.
//
// A session room (by session id) follows one note being written; it has
// owners ("screen" for the note screen, "watcher" for the generation watcher)
// so both can follow one session and the room is left only when neither
// wants it. A consult room (by patient id) follows the AI assistant's answers.
class APP_EXPORT NotasHubService : public QObject
{
    Q_OBJECT

public:
    // The session's current access token, or none without a session.
    using TokenSource = std::function<core::Task<std::optional<QString>>()>;

    static constexpr qint64 negotiateTimeoutMs = 2000;
    static constexpr qint64 connectingWaitMs = 200;
    static const QList<qint64> &restartDelaysMs();

    // `negotiator`: how the hub negotiates (the application's shared wire in
    // the product); none makes the hub client's own.
    NotasHubService(QUrl apiBaseUrl, TokenSource freshAccessToken, core::Scheduler &scheduler,
                    core::AppLifecycle *lifecycle = nullptr, QObject *parent = nullptr,
                    std::shared_ptr<platform::HubNegotiateClient> negotiator = {});
    ~NotasHubService() override;

    // The API base URL without one trailing "/" + "/signalr-hubs/notas-clinicas".
    static QUrl _defaultUrl(const QUrl &apiBaseUrl);
    // Each connection serves the account session at work when it starts and
    // closes when that session ends (the application's API sessions).
    void followSessions(core::SessionScope &sessions) { _sessions = &sessions; }
    const QUrl &url() const { return _url; }

    // True when the room was joined on a connected hub. The room stays wanted
    // either way: a failed join is retried by the restart loop.
    core::Task<bool> join(QString sesionId, QString owner = QStringLiteral("screen"));
    // Never fails; "SalirSesion" goes out only when no owner is left.
    core::Task<> leave(QString sesionId, QString owner = QStringLiteral("screen"));
    core::Task<bool> joinConsulta(QString pacienteId);
    core::Task<> leaveConsulta(QString pacienteId);

    bool isConnected() const;

    // The application's lifecycle: paused stops the restart scheduling (the
    // hub client's own reconnect keeps working); resume brings rooms back.
    void pause();
    core::Task<> resume();

    // For tests and diagnostics.
    const platform::HubConnection *hubConnection() const { return _connection.get(); }
    QStringList rooms() const { return _roomOrder; }
    QStringList ownersOf(const QString &sesionId) const { return _roomOwners.value(sesionId); }
    QStringList consultas() const { return _consultas; }
    bool isPaused() const { return _paused; }
    bool isRestarting() const { return _restarting; }
    int restartAttempt() const { return _restartAttempt; }

signals:
    // Every hub message as a typed event, in the order the hub delivered them.
    void events(const std::shared_ptr<const NotaHubEvent> &event);
    // True when the service has seen the hub connected, false when lost; values may repeat.
    void connection(bool connected);

private:
    void _build();
    void _wireHandlers();
    core::Task<> _ensure();
    core::Task<> _start();
    core::Task<> _rejoinAll();
    void _scheduleRestart();
    core::Task<> _restartLoop();
    core::Task<bool> _restartNow();
    core::Task<> _onReconnected(QString connectionId);
    core::Task<QString> _accessToken();
    core::Task<> _resumeOnce();
    bool _hasRooms() const { return !_roomOrder.isEmpty() || !_consultas.isEmpty(); }
    void _publish(bool connected) { emit connection(connected); }
    void _emit(std::shared_ptr<const NotaHubEvent> event) { emit events(event); }
    void _on(const char *target, std::function<void(const core::Json &)> handler);
    QString _stateText() const;

    QUrl _url;
    TokenSource _freshAccessToken;
    core::Scheduler &_scheduler;
    std::shared_ptr<platform::HubNegotiateClient> _negotiator;
    core::SessionScope *_sessions = nullptr;
    std::unique_ptr<platform::HubConnection> _connection;
    std::optional<core::SharedTask<void>> _starting;
    quint64 _startingGeneration = 0;
    // Session rooms in the order they were first wanted, with their owners.
    QStringList _roomOrder;
    QHash<QString, QStringList> _roomOwners;
    QStringList _consultas;
    bool _paused = false;
    bool _restarting = false;
    bool _handlersWired = false;
    bool _resuming = false;
    int _restartAttempt = 0;
    core::AliveToken _alive;
};
