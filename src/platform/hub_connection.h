#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/completion.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "core/session_scope.h"
#include "platform/hub_error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace platform {

class HubNegotiateClient;

enum class HubConnectionState { Disconnected, Connecting, Connected, Disconnecting, Reconnecting };

// "HubConnectionState.Connected", the form the hub services print in their
// diagnostic lines.
APP_EXPORT QString hubConnectionStateName(HubConnectionState state);

struct HubOptions {
    // Time-out of the negotiate request.
    qint64 negotiateTimeoutMs = 15000;
    // Waits before each automatic reconnect attempt, in order; after the last
    // one fails the connection is closed. Empty: a lost connection closes.
    QList<qint64> reconnectDelaysMs;
    // A ping goes out when nothing was sent for this long.
    qint64 keepAliveMs = 15000;
    // The connection counts as lost when nothing arrived for this long.
    qint64 serverTimeoutMs = 30000;
    // From opening the WebSocket to the server's handshake answer.
    qint64 handshakeTimeoutMs = 15000;
    // Send the access token as "access_token" in the WebSocket address instead
    // of the Authorization header, for servers that cannot read the header on
    // the upgrade. Error texts are then cleaned of it.
    bool tokenInQuery = false;
    // The account sessions the connection serves. Each start belongs to the
    // session at work then; when that session ends the connection closes at
    // once (its calls fail, `closed` is announced), delivers no further event
    // and does not reconnect. A start while no session is at work fails.
    core::SessionScope *session = nullptr;
};

// A connection to one real-time hub of the back-end, speaking the SignalR hub
// protocol with JSON over a WebSocket, entirely on the UI thread.
//
// Start negotiates over HTTP ("<hub>/negotiate?negotiateVersion=1"), opens the
// WebSocket with the connection token, and exchanges the handshake. The access
// token comes from `tokenProvider`, asked again for every start and every
// reconnect attempt, and travels in the Authorization header; it is never
// logged. A lost connection fails the calls in flight with HubError::Closed,
// then reconnects after the configured delays (reconnecting, then reconnected
// or closed).
class APP_EXPORT HubConnection : public QObject
{
    Q_OBJECT

public:
    using TokenProvider = std::function<core::Task<QString>()>;
    // The message's argument array (an empty array when the server sent none).
    using Handler = std::function<void(const core::Json &arguments)>;

    HubConnection(QUrl hubUrl, HubOptions options, TokenProvider tokenProvider,
                  core::Scheduler &scheduler = core::defaultScheduler(),
                  std::shared_ptr<HubNegotiateClient> negotiator = {}, QObject *parent = nullptr);
    ~HubConnection() override;

    HubConnectionState state() const { return _state; }
    bool isConnected() const { return _state == HubConnectionState::Connected; }
    // The server's id of the current connection; empty while not connected.
    QString connectionId() const { return _connectionId; }
    const QUrl &url() const { return _url; }
    const HubOptions &options() const { return _options; }

    // Connects. Throws HubError::State unless disconnected, and the failure
    // of negotiation, WebSocket or handshake otherwise (the state is then
    // disconnected again; no automatic reconnect follows a failed start).
    core::Task<> start();
    // Closes the connection or ends a reconnect in progress; the calls in
    // flight fail with HubError::Closed and `closed` is announced without error.
    core::Task<> stop();

    // Calls a hub method and waits for its completion: the result (null when
    // the method returns nothing), or HubError::Invocation with the server's
    // text, HubError::Closed when the connection drops first, HubError::Timeout
    // after `timeoutMs` when given.
    core::Task<core::Json> invoke(QString target, core::Json arguments, std::optional<qint64> timeoutMs = {});
    // Calls a hub method without waiting for any answer.
    core::Task<> send(QString target, core::Json arguments);

    // Handlers of messages the server sends; method names are compared
    // without regard to case, as the hub protocol does.
    void on(const QString &target, Handler handler);
    void off(const QString &target);

signals:
    void stateChanged(platform::HubConnectionState state);
    // The connection was lost; automatic reconnection begins.
    void reconnecting(const QString &error);
    void reconnected(const QString &connectionId);
    // One automatic reconnect attempt failed; the next waits its delay (or
    // the connection closes when none is left).
    void reconnectAttemptFailed(int attempt, const QString &error);
    // The connection ended for good: `error` is empty after stop().
    void closed(const QString &error);

private:
    enum class Phase { Idle, Opening, Handshaking, Open };

    struct AttemptOutcome {
        bool ok = false;
        HubError::Kind kind = HubError::Kind::Transport;
        QString message;
    };
    struct InvocationOutcome {
        core::Json result;
        std::optional<HubError> error;
    };
    struct PendingInvocation {
        core::Completion<InvocationOutcome> done;
        core::TimerHandle timer;
    };
    struct Negotiated {
        QUrl url;
        QString accessToken;
        QString connectionId;
        QString connectionToken;
    };

    core::Task<> connectOnce(quint64 epoch);
    core::Task<Negotiated> negotiate(quint64 epoch, QString accessToken);
    core::Task<> openSocket(quint64 epoch, Negotiated negotiated);
    core::Task<> reconnectLoop(quint64 epoch, QString error);

    void onSocketConnected();
    void onSocketText(const QString &text);
    void onSocketError();
    void onSocketDisconnected();
    void failAttempt(HubError::Kind kind, const QString &message);
    void handleHandshake(const QString &record);
    void handleRecord(const QString &record);
    void handleInvocation(const core::Json &message);
    void handleCompletion(const core::Json &message);
    void handleClose(const core::Json &message);
    void connectionLost(const QString &error, bool allowReconnect);
    void discardSocket();
    void failPending(const HubError &error);
    void sendRecord(const core::Json &message);
    void armKeepAlive();
    void armServerTimeout();
    void setState(HubConnectionState state);
    QString redact(QString text) const;
    void followSession();
    void leaveSession();
    void sessionEnded();

    QUrl _url;
    HubOptions _options;
    TokenProvider _tokenProvider;
    core::Scheduler &_scheduler;
    std::shared_ptr<HubNegotiateClient> _negotiator;

    HubConnectionState _state = HubConnectionState::Disconnected;
    Phase _phase = Phase::Idle;
    // Bumped by stop() and by every loss, so work of an older connection
    // (a start or a reconnect loop in flight) notices it no longer counts.
    quint64 _epoch = 0;
    QWebSocket *_socket = nullptr;
    QString _socketError;
    QString _buffer;
    QString _connectionId;
    QString _tokenForRedaction;
    std::optional<core::Completion<AttemptOutcome>> _attempt;
    core::TimerHandle _attemptTimer;
    core::TimerHandle _keepAliveTimer;
    core::TimerHandle _serverTimer;

    QHash<QString, QList<Handler>> _handlers;
    QHash<QString, std::shared_ptr<PendingInvocation>> _pending;
    quint64 _nextInvocationId = 0;
    std::shared_ptr<core::HttpCancelToken> _sessionToken;
    int _sessionListener = -1;
    core::AliveToken _alive;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::HubConnectionState)
