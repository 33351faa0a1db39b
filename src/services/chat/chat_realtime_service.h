#pragma once

#include "app_export.h"
#include "core/app_lifecycle.h"
#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "platform/hub_connection.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ChatStateService;

namespace platform {
class HubNegotiateClient;
}

// The application's connection to the chat hub. It hands every event to the
// chat store, reports there whether the hub is connected (the store polls the
// open conversation while it is not), tells the server which conversation is
// on screen and when the user types, and keeps trying: the hub client's own
// reconnects after a lost connection, then a fresh connection every 3 s while
// the chat is wanted. A connection is never restarted: each attempt builds a
// new one. Nothing here is shown to the user; the debug log gets the fixed
// "Chat hub ..." lines, never a token or a message text.
class APP_EXPORT ChatRealtimeService : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 negotiateTimeoutMs = 15000;
    static constexpr qint64 startTimeoutMs = 8000;
    static constexpr qint64 stopTimeoutMs = 2000;
    static constexpr qint64 retryDelayMs = 3000;
    // The typing signal that goes out before a send waits no longer than this.
    static constexpr qint64 typingTimeoutMs = 2000;
    static const QList<qint64> &reconnectDelaysMs();

    // The session as the hub needs it.
    struct Session {
        std::function<core::Task<bool>()> ensureSession;
        std::function<core::Task<std::optional<QString>>()> freshAccessToken;
    };

    ChatRealtimeService(QUrl apiBaseUrl, Session session, ChatStateService &state, core::Scheduler &scheduler,
                        core::AppLifecycle *lifecycle = nullptr,
                        std::shared_ptr<platform::HubNegotiateClient> negotiator = {}, QObject *parent = nullptr);
    ~ChatRealtimeService() override;

    // The API base URL without one trailing "/" + "/signalr-hubs/chat".
    static QUrl hubUrl(const QUrl &apiBaseUrl);
    // Each connection serves the account session at work when it starts and
    // closes when that session ends (the application's API sessions).
    void followSessions(core::SessionScope &sessions) { _sessions = &sessions; }

    core::Task<> connect();
    core::Task<> disconnect();
    core::Task<> joinConversation(QString conversationId);
    core::Task<> leaveConversation(QString conversationId);
    core::Task<> setTyping(QString conversationId, bool typing);
    void didChangeAppLifecycleState(core::AppLifecycleState state);

    // For tests and diagnostics.
    bool isConnected() const { return _connected; }
    bool isWanted() const { return _wanted; }
    bool isConnecting() const { return _connectFuture.has_value(); }
    bool retryPending() const { return _retryTimer.isActive(); }
    const platform::HubConnection *hubConnection() const { return _connection.get(); }
    const std::optional<QString> &joinedConversationId() const { return _joinedConversationId; }
    int connectionsBuilt() const { return _connectionsBuilt; }

    // The map a hub argument carries (an object, or one written as JSON text)
    // with the first letter of every key lower-cased, or null. It points into
    // the argument when nothing had to change, else into `holder`.
    static const core::Json *_asMap(const core::Json &value, std::optional<core::Json> &holder);
    static const core::Json *_firstMap(const core::Json &arguments, std::optional<core::Json> &holder);

private:
    core::Task<> _connectInternal();
    core::Task<> _retryConnect();
    core::Task<> _rejoinVisible();
    core::Task<QString> _accessToken();
    void _scheduleRetry();
    void _setConnected(bool connected);
    void _registerHandlers(platform::HubConnection &connection);
    void _observeLifecycle();
    void _stopObservingLifecycle();
    bool _isCurrent(const QObject *connection) const { return _connection && _connection.get() == connection; }

    QUrl _url;
    Session _session;
    ChatStateService &_state;
    core::Scheduler &_scheduler;
    core::AppLifecycle *_lifecycle;
    std::shared_ptr<platform::HubNegotiateClient> _negotiator;
    core::SessionScope *_sessions = nullptr;

    std::shared_ptr<platform::HubConnection> _connection;
    bool _wanted = false;
    bool _stopping = false;
    bool _connected = false;
    std::optional<core::SharedTask<void>> _connectFuture;
    quint64 _attemptGeneration = 0;
    core::TimerHandle _retryTimer;
    std::optional<QString> _joinedConversationId;
    QMetaObject::Connection _lifecycleConnection;
    int _connectionsBuilt = 0;
    std::shared_ptr<bool> _deleteAtOnce = std::make_shared<bool>(false);
    core::AliveToken _alive;
};
