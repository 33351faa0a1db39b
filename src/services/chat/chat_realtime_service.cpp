/*
 * Keeps a hub connection to the chat server while one is wanted, and passes its events to
 * ChatStateService. Callers of connect share an attempt in flight; _connectInternal checks the
 * session, stops an old connection, starts a new one and has the state resynchronise. A failed
 * start or an unexpected closing leads through _scheduleRetry back to connect. Two flags steer
 * this: _wanted says that a connection should exist, and _stopping that a closing was asked for
 * here. The joined conversation is remembered, so that _rejoinVisible can enter it again on a new
 * link.
 */
#include "services/chat/chat_realtime_service.h"

#include "core/with_timeout.h"
#include "platform/hub_error.h"
#include "platform/hub_negotiate_client.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_state_service.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcChatHub, "halvora.chat")

using platform::HubConnection;

namespace {

void logLine(const QString &line)
{
    qCInfo(lcChatHub).noquote() << line;
}

QString errorOf(const std::exception_ptr &error)
{
    return core::errorText(error);
}

// An id or flag argument in its text form ("" when missing).
QString argText(const core::Json &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_structured())
        return QString::fromUtf8(core::dumpJson(value));
    return core::jsonScalarText(value);
}

bool argBool(const core::Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // "True" and "TRUE" count as well; a missing value has the text "" and so reads as false.
    return argText(value).toLower() == QLatin1String("true");
}

const core::Json &argAt(const core::Json &arguments, std::size_t index)
{
    // Static, so the returned reference stays valid; a missing argument then looks the same as a
    // null one.
    static const core::Json none;
    if (!arguments.is_array() || index >= arguments.size())
        return none;
    return arguments[index];
}

const core::Json &entry(const core::Json &map, const char *key)
{
    static const core::Json none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

// Stops a connection that is no longer wanted; the task owns it until the
// stop has finished, also when nobody waits for it any more.
core::Task<> stopConnection(std::shared_ptr<HubConnection> connection)
{
    co_await connection->stop();
}

// Deleted from the event loop: the last owner may let go inside one of the
// connection's own signals. Once the service itself goes, at once, so no
// connection outlives the scheduler it runs on.
std::shared_ptr<HubConnection> adoptConnection(HubConnection *connection, std::shared_ptr<bool> immediate)
{
    // The flag is shared, not copied, so the deleter sees its value at the moment of release, even
    // when the service is already being destroyed.
    return std::shared_ptr<HubConnection>(connection, [immediate](HubConnection *c) {
        if (*immediate)
            delete c;
        else
            c->deleteLater();
    });
}

} // namespace

const QList<qint64> &ChatRealtimeService::reconnectDelaysMs()
{
    // In milliseconds, handed to the connection for its own reconnects. The wait before a
    // completely new attempt is retryDelayMs, used by _scheduleRetry.
    static const QList<qint64> delays{0, 2000, 5000, 10000, 30000};
    return delays;
}

// Opens nothing: the hub address is worked out once here, and connect makes the first connection.
ChatRealtimeService::ChatRealtimeService(QUrl apiBaseUrl, Session session, ChatStateService &state,
                                         core::Scheduler &scheduler, core::AppLifecycle *lifecycle,
                                         std::shared_ptr<platform::HubNegotiateClient> negotiator, QObject *parent)
    : QObject(parent),
      _url(hubUrl(apiBaseUrl)),
      _session(std::move(session)),
      _state(state),
      _scheduler(scheduler),
      _lifecycle(lifecycle),
      _negotiator(std::move(negotiator))
{
}

ChatRealtimeService::~ChatRealtimeService()
{
    // Lifecycle signals and the timer are cut off first, so neither can start a new attempt during
    // destruction.
    _stopObservingLifecycle();
    _retryTimer.cancel();
    *_deleteAtOnce = true;
    // The flag must be set before this: the deleter reads it when the last share goes, and would
    // otherwise leave the deletion to the event loop.
    _connection.reset();
}

QUrl ChatRealtimeService::hubUrl(const QUrl &apiBaseUrl)
{
    // A base with one trailing slash and the same base without it give the same address.
    QString base = apiBaseUrl.toString();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/signalr-hubs/chat"));
}

// ---- Connecting ---------------------------------------------------------------------

core::Task<> ChatRealtimeService::connect()
{
    // Tells, after a wait, whether the service still exists. Members may be used again only once
    // this has been checked.
    const core::AliveToken::Guard alive = _alive.guard();
    // Set before the first wait, so that a retry or a closing during the attempt already sees the
    // new wish.
    _wanted = true;
    _stopping = false;
    _observeLifecycle();
    if (_connectFuture) {
        // A copy of its own, because the attempt's owner resets _connectFuture while others may
        // still be waiting on it.
        const core::SharedTask<void> inFlight = *_connectFuture;
        co_await inFlight.result();
        co_return;
    }
    // Marks this attempt, so that it clears its own future and no later one: if the counter has
    // gone from 1 to 2 meanwhile, the stored future stays.
    const quint64 generation = ++_attemptGeneration;
    const core::SharedTask<void> attempt(_connectInternal());
    // An attempt that ended without suspending has nothing to share, so it is not stored.
    if (!attempt.isSettled())
        _connectFuture = attempt;
    // The error is held back so that the future is cleared before it goes on; otherwise later
    // calls would keep joining a failed attempt.
    std::exception_ptr escaped;
    try {
        co_await attempt.result();
    } catch (...) {
        escaped = std::current_exception();
    }
    if (!alive)
        co_return;
    if (generation == _attemptGeneration)
        _connectFuture.reset();
    if (escaped)
        std::rethrow_exception(escaped);
    // A normal return does not prove a connection: without a session, or after a failed start, the
    // attempt also ends quietly.
    if (_connection && _connection->isConnected())
        co_await _rejoinVisible();
}

// Errors from the session calls escape to connect, while errors from starting the hub are logged
// here and lead to a retry. A missing session or token ends the attempt without scheduling one.
core::Task<> ChatRealtimeService::_connectInternal()
{
    const core::AliveToken::Guard alive = _alive.guard();
    const bool hasSession = co_await _session.ensureSession();
    if (!alive || !hasSession)
        co_return;
    // Asked for before anything is torn down, so a missing token leaves the present connection as
    // it was.
    const std::optional<QString> token = co_await _session.freshAccessToken();
    if (!alive || !token || token->isEmpty())
        co_return;

    // A live connection is kept; the flag is set right and the state catches up.
    if (_connection && _connection->isConnected()) {
        _setConnected(true);
        co_await _state.resyncLoaded();
        co_return;
    }

    // Raised before the old connection stops, so that its closed signal does not schedule a retry.
    _stopping = true;
    if (_connection) {
        // Moved out, so that calls arriving during the wait find no connection instead of one that
        // is stopping.
        std::shared_ptr<HubConnection> old = std::move(_connection);
        try {
            core::Task<> stopping = stopConnection(old);
            // Bounded, so an old connection that will not stop delays the new one by stopTimeoutMs
            // at most. A failure here is logged and the attempt goes on.
            co_await core::withTimeout(std::move(stopping), stopTimeoutMs, _scheduler);
        } catch (...) {
            logLine(QStringLiteral("Chat hub stop before reconnect ignored: ") + errorOf(std::current_exception()));
        }
        if (!alive)
            co_return;
    }
    // Lowered again before the new connection exists: if that one closes, it counts as unexpected
    // and is retried.
    _stopping = false;
    _setConnected(false);

    platform::HubOptions options;
    options.negotiateTimeoutMs = negotiateTimeoutMs;
    options.reconnectDelaysMs = reconnectDelaysMs();
    options.session = _sessions;
    std::shared_ptr<HubConnection> connection = adoptConnection(
        new HubConnection(_url, options, [this] { return _accessToken(); }, _scheduler, _negotiator), _deleteAtOnce);
    ++_connectionsBuilt;
    // Handlers are attached and _connection is set before start, so events arriving during the
    // start are handled and pass the _isCurrent check.
    _registerHandlers(*connection);
    _connection = connection;

    try {
        core::Task<> starting = connection->start();
        co_await core::withTimeout(std::move(starting), startTimeoutMs, _scheduler);
        if (!alive)
            co_return;
        // A start that returns without a connection is treated like one that threw.
        if (!connection->isConnected()) {
            _setConnected(false);
            _scheduleRetry();
            co_return;
        }
        _setConnected(true);
        // Inside the try on purpose of the flow: an error here also marks the hub as disconnected
        // and schedules a retry, which then finds the live connection and resynchronises again.
        co_await _state.resyncLoaded();
    } catch (...) {
        if (!alive)
            co_return;
        logLine(QStringLiteral("Chat hub connect failed: ") + errorOf(std::current_exception()));
        _setConnected(false);
        _scheduleRetry();
    }
}

// Called by the connection whenever it needs a token, so a fresh one is asked for each time; none
// is passed on as "".
core::Task<QString> ChatRealtimeService::_accessToken()
{
    const std::optional<QString> token = co_await _session.freshAccessToken();
    QString out = token.value_or(QString());
    co_return out;
}

void ChatRealtimeService::_registerHandlers(HubConnection &connection)
{
    connection.on(QStringLiteral("MessageCreated"), [this](const core::Json &arguments) {
        logLine(QStringLiteral("Chat hub MessageCreated"));
        // Owns the map when it had to be parsed or rewritten, and so must outlive the pointer used
        // below.
        std::optional<core::Json> holder;
        if (const core::Json *message = _firstMap(arguments, holder))
            _state.applyMessage(*message);
    });
    connection.on(QStringLiteral("ConversationUpdated"), [this](const core::Json &arguments) {
        std::optional<core::Json> holder;
        if (const core::Json *conversation = _firstMap(arguments, holder))
            _state.applyConversation(*conversation);
    });
    connection.on(QStringLiteral("ReadStateUpdated"), [this](const core::Json &arguments) {
        // The arguments go by position: fewer than three are ignored, and extra ones are not read.
        if (!arguments.is_array() || arguments.size() < 3)
            return;
        _state.applyRead(argText(arguments[0]), argText(arguments[1]), argText(arguments[2]));
    });
    connection.on(QStringLiteral("Typing"), [this](const core::Json &arguments) {
        if (!arguments.is_array() || arguments.empty())
            return;
        QString conversationId;
        QString userId;
        bool typing = false;
        // Two forms are accepted: ["c1", "u2", true], or one object with conversationId, userId
        // and isTyping.
        if (arguments.size() >= 3) {
            conversationId = argText(arguments[0]);
            userId = argText(arguments[1]);
            typing = argBool(arguments[2]);
        } else if (std::optional<core::Json> holder; const core::Json *map = _firstMap(arguments, holder)) {
            conversationId = argText(entry(*map, "conversationId"));
            userId = argText(entry(*map, "userId"));
            typing = argBool(entry(*map, "isTyping"));
        }
        // Also catches the case where neither form matched, since both ids are then still empty.
        if (conversationId.isEmpty() || userId.isEmpty())
            return;
        _state.applyTyping(conversationId, typing, userId);
    });
    connection.on(QStringLiteral("PresenceChanged"), [this](const core::Json &arguments) {
        if (!arguments.is_array() || arguments.size() < 2)
            return;
        std::optional<core::Instant> lastSeen;
        const core::Json &third = argAt(arguments, 2);
        // The last-seen time is optional: when it is missing, null or unreadable, the state gets
        // none.
        if (!third.is_null()) {
            // Turned into a text value first, because parseChatDate accepts nothing but strings.
            const core::Json text = argText(third).toStdString();
            lastSeen = parseChatDate(text);
        }
        _state.applyPresence(argText(arguments[0]), argBool(arguments[1]), lastSeen);
    });

    // A raw pointer, used for comparison alone; capturing a share in the connection's own handlers
    // would keep it alive through itself.
    HubConnection *source = &connection;
    QObject::connect(&connection, &HubConnection::reconnecting, this, [this, source](const QString &error) {
        // A replaced connection may still send signals; without this check they would change the
        // status of its successor.
        if (!_isCurrent(source))
            return;
        logLine(QStringLiteral("Chat hub reconnecting: ") + error);
        _setConnected(false);
    });
    QObject::connect(&connection, &HubConnection::reconnected, this, [this, source](const QString &) {
        if (!_isCurrent(source))
            return;
        _setConnected(true);
        // A new link brings back neither missed events nor joined rooms, so both are renewed. They
        // are spawned because a signal handler cannot wait.
        core::spawn(_state.resyncLoaded(), "ChatStateService.resyncLoaded");
        core::spawn(_rejoinVisible(), "ChatRealtimeService._rejoinVisible");
    });
    QObject::connect(&connection, &HubConnection::closed, this, [this, source](const QString &) {
        if (!_isCurrent(source))
            return;
        _setConnected(false);
        // A closing asked for by a stop, a pause or disconnect is left alone; the others lead to a
        // new attempt.
        if (!_stopping && _wanted)
            _scheduleRetry();
    });
}

void ChatRealtimeService::_scheduleRetry()
{
    // Cancelling first keeps at most one retry pending, however many failures arrive close
    // together.
    _retryTimer.cancel();
    if (!_wanted)
        return;
    _retryTimer = _scheduler.once(retryDelayMs, [this] {
        // Asked again, because the wish may have changed during the delay.
        if (_wanted)
            core::spawn(_retryConnect(), "ChatRealtimeService._retryConnect");
    });
}

core::Task<> ChatRealtimeService::_retryConnect()
{
    // Runs unattended, so an error from connect ends in the log and not in the spawned task.
    try {
        co_await connect();
    } catch (...) {
        logLine(QStringLiteral("Chat hub connect failed: ") + errorOf(std::current_exception()));
    }
}

core::Task<> ChatRealtimeService::_rejoinVisible()
{
    // An explicit join wins over the conversation on screen: with "c1" joined and "c2" visible,
    // "c1" is entered.
    const std::optional<QString> id =
        _joinedConversationId ? _joinedConversationId : _state.visibleConversationId();
    if (id && !id->isEmpty()) {
        const QString conversationId = *id;
        co_await joinConversation(conversationId);
    }
}

void ChatRealtimeService::_setConnected(bool connected)
{
    // Repeated reports of the same status stop here, so the state is told about changes alone.
    if (_connected == connected)
        return;
    _connected = connected;
    logLine(connected ? QStringLiteral("Chat hub connected") : QStringLiteral("Chat hub disconnected"));
    _state.setHubConnected(connected);
}

// ---- Leaving --------------------------------------------------------------------------

core::Task<> ChatRealtimeService::disconnect()
{
    // The flags come first so that neither the timer nor a closed signal starts a new attempt.
    // Everything up to the stop runs without waiting, so the service counts as disconnected at
    // once, even when the server is slow.
    _wanted = false;
    _stopping = true;
    _retryTimer.cancel();
    _stopObservingLifecycle();
    std::shared_ptr<HubConnection> taken = std::move(_connection);
    _joinedConversationId.reset();
    _setConnected(false);
    if (!taken)
        co_return;
    try {
        core::Task<> stopping = stopConnection(taken);
        co_await core::withTimeout(std::move(stopping), stopTimeoutMs, _scheduler);
    } catch (...) {
        // No member is used after the wait, so the service may already be gone by now.
        logLine(QStringLiteral("Chat hub disconnect ignored: ") + errorOf(std::current_exception()));
    }
}

// ---- Rooms and typing -------------------------------------------------------------------

core::Task<> ChatRealtimeService::joinConversation(QString conversationId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    // Remembered before the connection is checked, so a join asked for while offline is carried
    // out by _rejoinVisible later.
    _joinedConversationId = conversationId;
    if (!_connection || !_connection->isConnected()) {
        if (_connectFuture)
            co_return; // the attempt in flight joins once it is connected
        try {
            co_await connect();
        } catch (...) {
            logLine(QStringLiteral("Chat hub join failed: ") + errorOf(std::current_exception()));
            co_return;
        }
        if (!alive)
            co_return;
    }
    // A guarded pointer, not a share: a call left waiting must not keep the
    // connection (and its handlers) alive after the service is gone.
    const QPointer<HubConnection> connection = _connection.get();
    if (!connection || !connection->isConnected())
        co_return;
    try {
        // Hub arguments travel as an array by position, here ["c1"] for conversation "c1".
        const core::Json arguments = core::Json::array({conversationId.toStdString()});
        const QString target = QStringLiteral("JoinConversation");
        co_await connection->invoke(target, arguments);
    } catch (...) {
        logLine(QStringLiteral("Chat hub join failed: ") + errorOf(std::current_exception()));
    }
}

core::Task<> ChatRealtimeService::leaveConversation(QString conversationId)
{
    // Forgotten even while offline, so a later connection does not enter it again. Leaving "c1"
    // after joining "c2" keeps "c2" remembered.
    if (ChatStateService::_sameId(_joinedConversationId, conversationId))
        _joinedConversationId.reset();
    // A guarded pointer, not a share: a call left waiting must not keep the
    // connection (and its handlers) alive after the service is gone.
    const QPointer<HubConnection> connection = _connection.get();
    if (!connection || !connection->isConnected())
        co_return;
    try {
        const core::Json arguments = core::Json::array({conversationId.toStdString()});
        const QString target = QStringLiteral("LeaveConversation");
        co_await connection->invoke(target, arguments);
    } catch (...) {
        logLine(QStringLiteral("Chat hub leave failed: ") + errorOf(std::current_exception()));
    }
}

core::Task<> ChatRealtimeService::setTyping(QString conversationId, bool typing)
{
    // A guarded pointer, not a share: a call left waiting must not keep the
    // connection (and its handlers) alive after the service is gone.
    const QPointer<HubConnection> connection = _connection.get();
    // Unlike a join, typing neither opens a connection nor is remembered: while offline it is
    // dropped.
    if (!connection || !connection->isConnected())
        co_return;
    try {
        const core::Json arguments = core::Json::array({conversationId.toStdString(), typing});
        // Bounded: a send waits for this call, and a server that stops
        // answering must not keep the message from leaving.
        const std::optional<qint64> timeout = typingTimeoutMs;
        const QString target = QStringLiteral("SetTyping");
        co_await connection->invoke(target, arguments, timeout);
    } catch (...) {
        logLine(QStringLiteral("Chat hub typing failed: ") + errorOf(std::current_exception()));
    }
}

// ---- Lifecycle --------------------------------------------------------------------------

void ChatRealtimeService::didChangeAppLifecycleState(core::AppLifecycleState state)
{
    if (state == core::AppLifecycleState::Resumed) {
        // connect sorts out the cases itself: it joins an attempt in flight, keeps a live
        // connection or replaces a dead one.
        if (_wanted)
            core::spawn(connect(), "ChatRealtimeService.connect");
        return;
    }
    if (state == core::AppLifecycleState::Paused) {
        // Stays set until connect clears it, so the closing causes no retry during the pause.
        // _wanted is left as it is, which lets Resumed connect again.
        _stopping = true;
        _setConnected(false);
        if (_connection)
            core::spawn(stopConnection(_connection), "ChatRealtimeService.pause");
    }
}

void ChatRealtimeService::_observeLifecycle()
{
    // connect comes through here each time, so the earlier subscription is dropped first;
    // otherwise three calls would mean three reactions to one change.
    _stopObservingLifecycle();
    if (!_lifecycle)
        return;
    _lifecycleConnection = QObject::connect(_lifecycle, &core::AppLifecycle::stateChanged, this,
                                            &ChatRealtimeService::didChangeAppLifecycleState);
}

void ChatRealtimeService::_stopObservingLifecycle()
{
    if (_lifecycleConnection)
        QObject::disconnect(_lifecycleConnection);
    _lifecycleConnection = {};
}

// ---- Hub arguments ----------------------------------------------------------------------

const core::Json *ChatRealtimeService::_asMap(const core::Json &value, std::optional<core::Json> &holder)
{
    // The result points into either `value` or `holder`, so both must outlive its use.
    const core::Json *object = &value;
    // The object may arrive as JSON text: the string {"Id":"5"} is parsed and ends as an object
    // with the key "id". Empty or unreadable text gives null.
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (text.empty())
            return nullptr;
        holder = core::parseJson(QByteArray::fromStdString(text));
        if (!holder)
            return nullptr;
        object = &*holder;
    }
    if (!object->is_object())
        return nullptr;
    // Looks at the first character alone; an empty key passes.
    const auto camel = [](const std::string &key) {
        return key.empty() || !std::isupper(static_cast<unsigned char>(key[0]));
    };
    bool allCamel = true;
    for (auto it = object->begin(); it != object->end() && allCamel; ++it)
        allCamel = camel(it.key());
    // Most servers write camel case already: then the map is read where it is.
    if (allCamel)
        return object;
    // Only top-level keys are rewritten, and only their first letter: "SenderName" becomes
    // "senderName" and "ID" becomes "iD". If two keys end up equal, the one visited later wins.
    core::Json out = core::Json::object();
    for (auto it = object->begin(); it != object->end(); ++it) {
        std::string key = it.key();
        if (!key.empty())
            key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
        out[key] = it.value();
    }
    // Done last, because `object` may point into the holder and its contents are replaced here.
    holder = std::move(out);
    return &*holder;
}

const core::Json *ChatRealtimeService::_firstMap(const core::Json &arguments, std::optional<core::Json> &holder)
{
    if (!arguments.is_array() || arguments.empty())
        return nullptr;
    // Further arguments are ignored; the event's object is expected first.
    return _asMap(arguments[0], holder);
}
