/*
 * Keeps one WebSocket to a hub and exchanges JSON records over it. An attempt asks for the access
 * token, negotiates over HTTP, opens the socket and shakes hands; after that, records go to
 * handlers or to the calls waiting for an answer. start() and reconnectLoop() share connectOnce(),
 * and the socket's signals complete the attempt it awaits. _state is what callers see, while
 * _phase follows the current socket and decides how a frame is read. Raising _epoch makes a
 * coroutine suspended in an older attempt give up when it resumes; the _alive guard does so after
 * destruction.
 */
#include "platform/hub_connection.h"

#include "core/url_helpers.h"
#include "platform/hub_negotiate_client.h"

#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QWebSocket>

namespace platform {

Q_LOGGING_CATEGORY(lcHub, "halvora.hub")

namespace {

// Ends each record. JSON escapes control characters inside strings, so this one cannot occur
// within a record and the text can be split before it is parsed.
constexpr QChar kRecordSeparator(0x1E);
// Counted from zero in negotiate(): 100 redirects are followed and the 101st fails, which ends a
// loop of servers pointing at each other.
constexpr int kMaxRedirects = 100;

// These numbers travel in the "type" field in both directions, so they must not be renumbered.
enum MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

// The address without its query, which may hold a connection token (or, with
// tokenInQuery, the access token).
QString loggable(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// Joins items that are already encoded: "" and "id=7" give "id=7", "a=1" and "id=7" give
// "a=1&id=7".
QByteArray appendQuery(const QByteArray &query, const QByteArray &item)
{
    return query.isEmpty() ? item : query + '&' + item;
}

// A missing key and a value that is not a string look the same to callers, so "error": null does
// not count as an error.
std::optional<QString> stringAt(const core::Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString hubConnectionStateName(HubConnectionState state)
{
    switch (state) {
    case HubConnectionState::Disconnected: return QStringLiteral("HubConnectionState.Disconnected");
    case HubConnectionState::Connecting: return QStringLiteral("HubConnectionState.Connecting");
    case HubConnectionState::Connected: return QStringLiteral("HubConnectionState.Connected");
    case HubConnectionState::Disconnecting: return QStringLiteral("HubConnectionState.Disconnecting");
    case HubConnectionState::Reconnecting: return QStringLiteral("HubConnectionState.Reconnecting");
    }
    return QString();
}

HubConnection::HubConnection(QUrl hubUrl, HubOptions options, TokenProvider tokenProvider,
                             core::Scheduler &scheduler, std::shared_ptr<HubNegotiateClient> negotiator,
                             QObject *parent)
    : QObject(parent), _url(std::move(hubUrl)), _options(std::move(options)),
      _tokenProvider(std::move(tokenProvider)), _scheduler(scheduler), _negotiator(std::move(negotiator))
{
    if (!_negotiator)
        _negotiator = std::make_shared<HubNegotiateClient>(_scheduler);
}

// The order matters. The session listener goes first so it cannot call into a half-destroyed
// object, and _alive is killed before the attempt and the calls are completed, so the coroutines
// they wake do not touch members. No signal is emitted from here.
HubConnection::~HubConnection()
{
    leaveSession();
    ++_epoch;
    _alive.kill();
    if (_attempt)
        _attempt->complete({false, HubError::Kind::Closed, QStringLiteral("the connection was destroyed")});
    discardSocket();
    failPending(HubError(HubError::Kind::Closed, QStringLiteral("the connection was destroyed")));
}

// ---- Public operations ---------------------------------------------------------

core::Task<> HubConnection::start()
{
    if (_state != HubConnectionState::Disconnected) {
        throw HubError(HubError::Kind::State,
                       QStringLiteral("cannot start a connection that is not in the Disconnected state (")
                           + hubConnectionStateName(_state) + QLatin1Char(')'));
    }
    // May throw when the session is already over; nothing has changed by then, so the connection
    // is still Disconnected.
    followSession();
    // Remembered by this attempt. stop() and sessionEnded() raise _epoch, and the mismatch tells
    // the attempt that it no longer owns the connection.
    const quint64 epoch = ++_epoch;
    const auto alive = _alive.guard();
    setState(HubConnectionState::Connecting);
    qCDebug(lcHub).noquote() << "hub connecting" << loggable(_url);
    try {
        co_await connectOnce(epoch);
    } catch (...) {
        // Cleans up only after its own failure. When stop() or the end of the session cut the
        // attempt short, they have already set the state, and a newer start() may be at work.
        // `alive` comes first because the other tests read members.
        if (alive && epoch == _epoch && _state == HubConnectionState::Connecting) {
            discardSocket();
            setState(HubConnectionState::Disconnected);
        }
        throw;
    }
}

// ---- The account session ----------------------------------------------------------

void HubConnection::followSession()
{
    // Ties the connection to the account session current at the time of start(). Without a session
    // in the options the connection depends on none.
    if (!_options.session)
        return;
    // A connection that is started again still holds the listener of its last start; dropping it
    // keeps one listener at a time.
    leaveSession();
    std::shared_ptr<core::HttpCancelToken> token = _options.session->current();
    if (token->isCancelled())
        throw HubError(HubError::Kind::Closed, QStringLiteral("no account session is at work"));
    _sessionToken = std::move(token);
    _sessionListener = _sessionToken->onCancel([this] {
        // The listener is firing now, so it is marked as gone and leaveSession() will not try to
        // remove it.
        _sessionListener = -1;
        sessionEnded();
    });
}

void HubConnection::leaveSession()
{
    // Can be called repeatedly: -1 stands for no listener, and then only the token is released.
    if (_sessionToken && _sessionListener >= 0)
        _sessionToken->removeListener(_sessionListener);
    _sessionListener = -1;
    _sessionToken.reset();
}

// Nothing the server sends for an account that signed out reaches the next
// one: the socket goes at once, before another event can be read from it.
void HubConnection::sessionEnded()
{
    // The listener outlives stop(), so the session may end while nothing is connected; there is
    // nothing to close or announce then.
    if (_state == HubConnectionState::Disconnected)
        return;
    // Raised before anything is completed, so a start() woken below sees that it is outdated and
    // leaves the state alone. During a reconnect pause there is no attempt to complete, and the
    // new epoch is what ends the loop.
    ++_epoch;
    if (_attempt) {
        _attempt->complete({false, HubError::Kind::Closed, QStringLiteral("the account session ended")});
        _attempt.reset();
    }
    _phase = Phase::Idle;
    discardSocket();
    // Calls are failed before the state changes and closed() goes out, so listeners find no call
    // of the old account still waiting.
    failPending(HubError(HubError::Kind::Closed,
                         QStringLiteral("invocation canceled because the account session ended")));
    qCDebug(lcHub).noquote() << "hub connection closed: the account session ended" << loggable(_url);
    setState(HubConnectionState::Disconnected);
    emit closed(QStringLiteral("the account session ended"));
}

core::Task<> HubConnection::stop()
{
    // A second stop, or one on a connection that never started, does nothing and emits nothing.
    if (_state == HubConnectionState::Disconnected || _state == HubConnectionState::Disconnecting)
        co_return;
    // Ends a running attempt or a pausing reconnect loop, which compare their epoch when they
    // resume. The function itself never suspends, so the connection is down once its body has run.
    ++_epoch;
    setState(HubConnectionState::Disconnecting);
    if (_attempt)
        _attempt->complete({false, HubError::Kind::Closed, QStringLiteral("the connection was stopped")});
    _phase = Phase::Idle;
    discardSocket();
    failPending(HubError(HubError::Kind::Closed,
                         QStringLiteral("invocation canceled because the connection was stopped")));
    setState(HubConnectionState::Disconnected);
    // The empty text tells listeners that no error lies behind the closing.
    emit closed(QString());
}

core::Task<core::Json> HubConnection::invoke(QString target, core::Json arguments, std::optional<qint64> timeoutMs)
{
    if (_state != HubConnectionState::Connected) {
        throw HubError(HubError::Kind::State,
                       QStringLiteral("cannot send data if the connection is not in the Connected state"));
    }
    // Ids count up from "1" and are not reused by later connections of this object, so a late
    // answer cannot be taken for that of another call.
    const QString id = QString::number(++_nextInvocationId);
    auto pending = std::make_shared<PendingInvocation>();
    // Registered before the record is sent, so the answer always has an entry to find. An answer,
    // the time-out and failPending() each take the entry out before completing it; whichever comes
    // first settles the call and the others find nothing.
    _pending.insert(id, pending);

    core::Json message = core::Json::object();
    message["type"] = int(Invocation);
    message["invocationId"] = id.toStdString();
    message["target"] = target.toStdString();
    // The field has to be an array: [1,2] is sent as it is, while a value of another type is
    // replaced by [].
    message["arguments"] = arguments.is_array() ? std::move(arguments) : core::Json::array();
    sendRecord(message);

    if (timeoutMs) {
        // Looks the call up by id rather than holding on to it, so a call settled in the meantime
        // yields null and is left alone.
        pending->timer = _scheduler.once(*timeoutMs, [this, id, target] {
            const auto waiting = _pending.take(id);
            if (waiting) {
                waiting->done.complete({core::Json(), HubError(HubError::Kind::Timeout,
                                                               QStringLiteral("no answer to ") + target
                                                                   + QStringLiteral(" in time"))});
            }
        });
    }

    // The local pointer keeps the outcome alive after the entry has left _pending. Only locals are
    // used after this wait, so a call failed by the destructor can still finish.
    const InvocationOutcome outcome = co_await pending->done.result();
    if (outcome.error)
        throw *outcome.error;
    co_return core::Json(outcome.result);
}

core::Task<> HubConnection::send(QString target, core::Json arguments)
{
    if (_state != HubConnectionState::Connected) {
        throw HubError(HubError::Kind::State,
                       QStringLiteral("cannot send data if the connection is not in the Connected state"));
    }
    // Carries no invocationId, so the server sends no answer: finishing means the record was
    // handed to the socket, not that the method ran or succeeded.
    core::Json message = core::Json::object();
    message["type"] = int(Invocation);
    message["target"] = target.toStdString();
    message["arguments"] = arguments.is_array() ? std::move(arguments) : core::Json::array();
    sendRecord(message);
    co_return;
}

void HubConnection::on(const QString &target, Handler handler)
{
    // Names are matched without regard to case, so "NewNote" and "newnote" share one list.
    // Handlers add up and run in the order they were added.
    _handlers[target.toLower()].append(std::move(handler));
}

void HubConnection::off(const QString &target)
{
    // Drops all handlers of the name at once; a single one cannot be removed.
    _handlers.remove(target.toLower());
}

// ---- Connecting ----------------------------------------------------------------

core::Task<> HubConnection::connectOnce(quint64 epoch)
{
    // One full attempt, for a first start and for a reconnect alike. The token is asked for anew
    // each time, and after the first two waits the attempt checks that it is still wanted;
    // openSocket() does the same after its own wait.
    const auto alive = _alive.guard();
    QString token;
    if (_tokenProvider)
        token = co_await _tokenProvider();
    if (!alive || epoch != _epoch)
        throw HubError(HubError::Kind::Closed, QStringLiteral("the connection was stopped while connecting"));

    Negotiated negotiated = co_await negotiate(epoch, token);
    if (!alive || epoch != _epoch)
        throw HubError(HubError::Kind::Closed, QStringLiteral("the connection was stopped while connecting"));

    co_await openSocket(epoch, std::move(negotiated));
}

core::Task<HubConnection::Negotiated> HubConnection::negotiate(quint64 epoch, QString accessToken)
{
    const auto alive = _alive.guard();
    QUrl hubUrl = _url;
    // Each pass asks one address. An answer with "url" starts another pass there, and one without
    // it must hold all that openSocket() needs.
    for (int redirects = 0;; ++redirects) {
        QUrl negotiateUrl = hubUrl;
        negotiateUrl.setPath(hubUrl.path() + QStringLiteral("/negotiate"));
        // The hub's own query is kept: path /hub with x=1 becomes /hub/negotiate with
        // x=1&negotiateVersion=1. It is taken fully encoded so that it is not encoded twice.
        negotiateUrl.setQuery(QString::fromLatin1(
            appendQuery(hubUrl.query(QUrl::FullyEncoded).toLatin1(), "negotiateVersion=1")));

        HubNegotiateClient::Headers headers;
        if (!accessToken.isEmpty())
            headers.append({QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()});

        const HubNegotiateClient::Reply reply =
            co_await _negotiator->post(negotiateUrl, headers, _options.negotiateTimeoutMs);
        // The reply belongs to an attempt that may have been stopped during the wait; `alive` is
        // tested first because _epoch is a member.
        if (!alive || epoch != _epoch)
            throw HubError(HubError::Kind::Closed, QStringLiteral("the connection was stopped while negotiating"));
        if (reply.status < 200 || reply.status > 299) {
            throw HubError(HubError::Kind::Negotiate,
                           QStringLiteral("the negotiate request failed with status %1").arg(reply.status));
        }
        const std::optional<core::Json> body = core::parseJson(reply.body);
        if (!body || !body->is_object())
            throw HubError(HubError::Kind::Negotiate, QStringLiteral("the negotiate answer is not a JSON object"));
        if (const auto error = stringAt(*body, "error"))
            throw HubError(HubError::Kind::Negotiate, *error);

        if (const auto redirect = stringAt(*body, "url")) {
            // The server sends the client elsewhere (a scale-out service),
            // possibly with a token of its own for that address.
            if (redirects >= kMaxRedirects)
                throw HubError(HubError::Kind::Negotiate, QStringLiteral("too many negotiate redirects"));
            hubUrl = QUrl(*redirect);
            // A relative address has no scheme and is refused here as well.
            if (!hubUrl.isValid() || (hubUrl.scheme() != u"http" && hubUrl.scheme() != u"https"))
                throw HubError(HubError::Kind::Negotiate, QStringLiteral("the negotiate redirect is not usable"));
            if (const auto redirectToken = stringAt(*body, "accessToken"))
                accessToken = *redirectToken;
            continue;
        }

        Negotiated negotiated;
        negotiated.url = hubUrl;
        negotiated.accessToken = accessToken;
        negotiated.connectionId = stringAt(*body, "connectionId").value_or(QString());
        const auto versionIt = body->find("negotiateVersion");
        // With version 1 or higher the socket is opened with "connectionToken". Without a version,
        // or with 0, the connection id does that work: id "a" gives token "a". A versioned answer
        // that lacks its token ends in the error below.
        const bool versioned = versionIt != body->end() && versionIt->is_number() && versionIt->get<double>() >= 1;
        negotiated.connectionToken =
            versioned ? stringAt(*body, "connectionToken").value_or(QString()) : negotiated.connectionId;
        if (negotiated.connectionToken.isEmpty())
            throw HubError(HubError::Kind::Negotiate, QStringLiteral("the negotiate answer has no connection token"));

        // The handshake and the records are sent as text frames, so an entry counts only if it
        // names WebSockets and lists "Text" among its formats. Malformed entries are passed over,
        // and one good entry is enough.
        bool webSockets = false;
        const auto transports = body->find("availableTransports");
        if (transports != body->end() && transports->is_array()) {
            for (const core::Json &transport : *transports) {
                if (!transport.is_object() || stringAt(transport, "transport") != QStringLiteral("WebSockets"))
                    continue;
                const auto formats = transport.find("transferFormats");
                if (formats == transport.end() || !formats->is_array())
                    continue;
                for (const core::Json &format : *formats) {
                    if (format.is_string() && format.get<std::string>() == "Text")
                        webSockets = true;
                }
            }
        }
        if (!webSockets) {
            throw HubError(HubError::Kind::Negotiate,
                           QStringLiteral("the server does not offer WebSockets with text frames"));
        }
        co_return negotiated;
    }
}

core::Task<> HubConnection::openSocket(quint64 epoch, Negotiated negotiated)
{
    const auto alive = _alive.guard();
    QUrl socketUrl = negotiated.url;
    socketUrl.setScheme(negotiated.url.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    QByteArray query = negotiated.url.query(QUrl::FullyEncoded).toLatin1();
    // The token is encoded because a bare "&" or "=" in it would split the query.
    query = appendQuery(query, "id=" + core::UrlHelpers::encodeComponent(negotiated.connectionToken));
    QNetworkRequest request;
    // Cleared first, so that a token from an earlier attempt is not kept when this one sends its
    // token in the header.
    _tokenForRedaction.clear();
    if (!negotiated.accessToken.isEmpty()) {
        if (_options.tokenInQuery) {
            query = appendQuery(query, "access_token=" + core::UrlHelpers::encodeComponent(negotiated.accessToken));
            // Here the token becomes part of the address, which the socket may quote in its error
            // texts; redact() needs it to strike it out.
            _tokenForRedaction = negotiated.accessToken;
        } else {
            request.setRawHeader("Authorization", "Bearer " + negotiated.accessToken.toUtf8());
        }
    }
    // The query is fully encoded by now, so StrictMode has Qt check it rather than repair it.
    socketUrl.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    request.setUrl(socketUrl);

    discardSocket();
    _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // An error left from the previous socket would otherwise be reported as the reason this one
    // closed.
    _socketError.clear();
    _buffer.clear();
    _connectionId = negotiated.connectionId;
    connect(_socket, &QWebSocket::connected, this, &HubConnection::onSocketConnected);
    connect(_socket, &QWebSocket::textMessageReceived, this, &HubConnection::onSocketText);
    connect(_socket, &QWebSocket::disconnected, this, &HubConnection::onSocketDisconnected);
    connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &HubConnection::onSocketError);

    // Phase, attempt and timer are in place before open(), because failAttempt() and
    // onSocketConnected() act only in the right phase.
    _phase = Phase::Opening;
    _attempt.emplace();
    // The copy keeps the wait going after _attempt is reset, which happens as soon as the attempt
    // ends.
    const core::Completion<AttemptOutcome> attempt = *_attempt;
    // One limit for opening the socket and for the handshake together; handleHandshake() cancels
    // it once the server has agreed.
    _attemptTimer = _scheduler.once(_options.handshakeTimeoutMs, [this] {
        failAttempt(HubError::Kind::Timeout, QStringLiteral("the handshake did not complete in time"));
    });
    _socket->open(request);

    const AttemptOutcome outcome = co_await attempt.result();
    if (!alive)
        throw HubError(HubError::Kind::Closed, QStringLiteral("the connection was destroyed"));
    if (!outcome.ok)
        throw HubError(outcome.kind, outcome.message);
    // Even a good outcome can be outdated: a listener or handler that ran on connecting may have
    // called stop() before this coroutine resumed.
    if (epoch != _epoch)
        throw HubError(HubError::Kind::Closed, QStringLiteral("the connection was stopped while connecting"));
}

void HubConnection::onSocketConnected()
{
    if (_phase != Phase::Opening)
        return;
    _phase = Phase::Handshaking;
    // The handshake has to be the first record on the socket. Until it is answered, onSocketText()
    // sends incoming records to handleHandshake().
    _socket->sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + kRecordSeparator);
}

void HubConnection::onSocketError()
{
    // Kept for onSocketDisconnected(), whose signal carries no text. On an open connection this
    // only notes the reason; the loss itself is handled when the socket disconnects.
    if (_socket)
        _socketError = redact(_socket->errorString());
    if (_phase == Phase::Opening || _phase == Phase::Handshaking)
        failAttempt(HubError::Kind::Transport, _socketError);
}

void HubConnection::onSocketDisconnected()
{
    QString error = _socketError;
    // Without an earlier error the reason is built from the close frame, for example "the
    // WebSocket closed with status code 1001 (restarting)".
    if (error.isEmpty() && _socket) {
        error = QStringLiteral("the WebSocket closed with status code %1").arg(int(_socket->closeCode()));
        if (!_socket->closeReason().isEmpty())
            error += QStringLiteral(" (") + redact(_socket->closeReason()) + QLatin1Char(')');
    }
    if (_phase == Phase::Opening || _phase == Phase::Handshaking)
        failAttempt(HubError::Kind::Transport, error);
    else if (_phase == Phase::Open)
        connectionLost(error, true);
}

void HubConnection::failAttempt(HubError::Kind kind, const QString &message)
{
    // Only the first cause counts: an error, a disconnect and the time-out may follow one another,
    // and after the first the phase is Idle. The state is left to start() or reconnectLoop(),
    // which react differently to the failure.
    if (_phase != Phase::Opening && _phase != Phase::Handshaking)
        return;
    _phase = Phase::Idle;
    _attemptTimer.cancel();
    discardSocket();
    if (_attempt) {
        _attempt->complete({false, kind, message});
        _attempt.reset();
    }
}

// ---- Receiving -----------------------------------------------------------------

void HubConnection::onSocketText(const QString &text)
{
    // Whatever arrives shows that the server is there, even a ping or part of a record.
    if (_phase == Phase::Open)
        armServerTimeout();
    // With {"type":6}, a separator and {"ty in the buffer, the first record is characters 0 to 9
    // and `begin` moves to 11. No second separator follows, so {"ty stays for the next frame.
    _buffer += text;
    qsizetype begin = 0;
    // One frame may carry several records, and one record may span frames:
    // only text up to the last separator is complete.
    for (qsizetype end = _buffer.indexOf(kRecordSeparator); end >= 0;
         end = _buffer.indexOf(kRecordSeparator, begin)) {
        const QString record = _buffer.mid(begin, end - begin);
        begin = end + 1;
        // Asked anew for each record, since the handshake answer changes the phase and the next
        // record in the same frame is already an ordinary message.
        if (_phase == Phase::Handshaking)
            handleHandshake(record);
        else if (_phase == Phase::Open)
            handleRecord(record);
        if (_phase != Phase::Handshaking && _phase != Phase::Open) {
            // The handshake failed or the connection closed inside a record.
            _buffer.clear();
            return;
        }
    }
    _buffer.remove(0, begin);
}

void HubConnection::handleHandshake(const QString &record)
{
    const std::optional<core::Json> answer = core::parseJson(record.toUtf8());
    if (!answer || !answer->is_object()) {
        failAttempt(HubError::Kind::Handshake, QStringLiteral("the handshake answer is not a JSON object"));
        return;
    }
    // An object without an "error" text, such as {}, means the server accepts.
    if (const auto error = stringAt(*answer, "error")) {
        failAttempt(HubError::Kind::Handshake, QStringLiteral("the server refused the handshake: ") + *error);
        return;
    }
    // Connected from here on, before the waiting start resumes, so records
    // that follow in the same frame reach handlers that may already invoke.
    _phase = Phase::Open;
    _attemptTimer.cancel();
    setState(HubConnectionState::Connected);
    // The first wait starts here, because onSocketText() arms it only for frames that arrive once
    // the phase is Open.
    armServerTimeout();
    armKeepAlive();
    if (_attempt) {
        // The error kind is a filler; openSocket() reads it only when the attempt failed.
        _attempt->complete({true, HubError::Kind::Transport, QString()});
        _attempt.reset();
    }
    qCDebug(lcHub).noquote() << "hub connected" << loggable(_url);
}

void HubConnection::handleRecord(const QString &record)
{
    const std::optional<core::Json> message = core::parseJson(record.toUtf8());
    // Broken JSON costs the connection, since the stream can no longer be relied on, whereas an
    // object without a usable type is merely skipped.
    if (!message || !message->is_object()) {
        qCWarning(lcHub) << "hub message is not a JSON object; dropping the connection";
        connectionLost(QStringLiteral("the server sent a message that is not a JSON object"), true);
        return;
    }
    const auto type = message->find("type");
    if (type == message->end() || !type->is_number_integer()) {
        qCDebug(lcHub) << "hub message without a type ignored";
        return;
    }
    switch (type->get<int>()) {
    case Invocation: handleInvocation(*message); break;
    case Completion: handleCompletion(*message); break;
    case Close: handleClose(*message); break;
    // Needs no answer: its arrival has already re-armed the server time-out in onSocketText().
    case Ping: break;
    default:
        // Streams, cancellations, acknowledgements and unknown kinds carry
        // nothing this application asks for.
        break;
    }
}

void HubConnection::handleInvocation(const core::Json &message)
{
    const std::optional<QString> target = stringAt(message, "target");
    if (!target)
        return;
    const auto argumentsIt = message.find("arguments");
    // Handlers are given an array in every case, empty when the server sent none.
    const core::Json arguments =
        argumentsIt != message.end() && argumentsIt->is_array() ? *argumentsIt : core::Json::array();
    // A copy, so a handler may call on() or off() without disturbing the loop; such a change
    // counts from the next message.
    const QList<Handler> handlers = _handlers.value(target->toLower());
    if (handlers.isEmpty())
        qCDebug(lcHub).noquote() << "no handler for hub method" << *target;
    const auto alive = _alive.guard();
    for (const Handler &handler : handlers) {
        // A handler that throws is logged, and the ones after it still run.
        try {
            handler(arguments);
        } catch (const std::exception &error) {
            qCWarning(lcHub).noquote() << "hub handler of" << *target << "failed:" << error.what();
        }
        // A handler may destroy this connection; from then on no member may be touched.
        if (!alive)
            return;
    }
    // The server waits for a result only when it sent an invocation id; this
    // application's handlers return none.
    if (const auto id = stringAt(message, "invocationId"); id && _phase == Phase::Open) {
        // Sent even when handlers ran, so the server does not wait in vain. The phase is tested
        // because a handler may have closed the connection.
        core::Json completion = core::Json::object();
        completion["type"] = int(Completion);
        completion["invocationId"] = id->toStdString();
        completion["error"] = "Client didn't provide a result.";
        sendRecord(completion);
    }
}

void HubConnection::handleCompletion(const core::Json &message)
{
    const std::optional<QString> id = stringAt(message, "invocationId");
    if (!id)
        return;
    // Null for a call that has already timed out or been failed, and for an id never given out;
    // such answers are dropped.
    const std::shared_ptr<PendingInvocation> pending = _pending.take(*id);
    if (!pending)
        return;
    pending->timer.cancel();
    if (const auto error = stringAt(message, "error")) {
        pending->done.complete({core::Json(), HubError(HubError::Kind::Invocation, *error)});
        return;
    }
    // A method that returns nothing sends no "result", and its caller receives a null value.
    const auto result = message.find("result");
    pending->done.complete({result != message.end() ? *result : core::Json(), std::nullopt});
}

void HubConnection::handleClose(const core::Json &message)
{
    const std::optional<QString> error = stringAt(message, "error");
    const auto allow = message.find("allowReconnect");
    // Only an explicit true permits a reconnect. A missing field or another type counts as false
    // and the connection ends as Disconnected, unlike a socket that simply drops, which does
    // reconnect.
    const bool allowReconnect = allow != message.end() && allow->is_boolean() && allow->get<bool>();
    qCDebug(lcHub) << "hub closed by the server, reconnect allowed:" << allowReconnect;
    connectionLost(error ? QStringLiteral("the server closed the connection with an error: ") + *error
                         : QString(),
                   allowReconnect);
}

// ---- Losing and regaining the connection ----------------------------------------

void HubConnection::connectionLost(const QString &error, bool allowReconnect)
{
    // Only an open connection can be lost. A close message, a time-out and a disconnect may come
    // together; the first sets the phase to Idle and the rest stop here.
    if (_phase != Phase::Open)
        return;
    _phase = Phase::Idle;
    discardSocket();
    const quint64 epoch = ++_epoch;
    failPending(HubError(HubError::Kind::Closed,
                         QStringLiteral("invocation canceled because the connection was lost")));
    // An empty list of delays turns reconnecting off.
    if (allowReconnect && !_options.reconnectDelaysMs.isEmpty()) {
        qCDebug(lcHub).noquote() << "hub connection lost; reconnecting" << loggable(_url);
        setState(HubConnectionState::Reconnecting);
        emit reconnecting(error);
        // Listeners of the two signals above may have called stop(); the loop starts only if the
        // connection is still waiting for it.
        if (_state == HubConnectionState::Reconnecting && epoch == _epoch)
            core::spawn(reconnectLoop(epoch, error), "HubConnection.reconnect");
        return;
    }
    qCDebug(lcHub).noquote() << "hub connection closed" << loggable(_url);
    setState(HubConnectionState::Disconnected);
    emit closed(error);
}

core::Task<> HubConnection::reconnectLoop(quint64 epoch, QString error)
{
    const auto alive = _alive.guard();
    // One attempt per delay: with 0, 2000 and 10000 there are three, each after its own pause, and
    // then the connection is closed. The state stays Reconnecting through failed attempts and
    // becomes Connected in handleHandshake().
    const QList<qint64> delays = _options.reconnectDelaysMs;
    QString lastError = error;
    int attempt = 0;
    for (const qint64 delay : delays) {
        ++attempt;
        co_await _scheduler.sleep(delay);
        if (!alive || epoch != _epoch || _state != HubConnectionState::Reconnecting)
            co_return;
        try {
            co_await connectOnce(epoch);
        } catch (const HubError &failure) {
            if (!alive || epoch != _epoch || _state != HubConnectionState::Reconnecting)
                co_return;
            lastError = failure.message();
            qCDebug(lcHub).noquote() << "hub reconnect attempt failed:" << lastError;
            emit reconnectAttemptFailed(attempt, lastError);
            // Checked again because a listener of the signal above may have stopped or destroyed
            // the connection.
            if (!alive || epoch != _epoch || _state != HubConnectionState::Reconnecting)
                co_return;
            continue;
        }
        // The state is Connected by now, so only the epoch is compared. If the new connection was
        // lost before this line, connectionLost() has raised the epoch and takes care of what
        // follows.
        if (!alive || epoch != _epoch)
            co_return;
        qCDebug(lcHub).noquote() << "hub reconnected" << loggable(_url);
        // Carries the new connection's id, which openSocket() stored; the server gives each
        // connection its own.
        emit reconnected(_connectionId);
        co_return;
    }
    if (!alive || epoch != _epoch || _state != HubConnectionState::Reconnecting)
        co_return;
    ++_epoch;
    setState(HubConnectionState::Disconnected);
    // Reports the last attempt's failure, or the original loss if no attempt recorded one.
    emit closed(lastError);
}

void HubConnection::discardSocket()
{
    // The timers belong to the socket: one that fired later would act on its successor.
    _keepAliveTimer.cancel();
    _serverTimer.cancel();
    _attemptTimer.cancel();
    _buffer.clear();
    if (!_socket)
        return;
    QWebSocket *socket = _socket;
    // Pointer and signals are let go before abort(), which may report the disconnect at once and
    // would lead back into onSocketDisconnected(). Deletion waits for the event loop because this
    // often runs inside one of the socket's own signals.
    _socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void HubConnection::failPending(const HubError &error)
{
    // Emptied before any call is completed, so a caller that wakes up and invokes again gets an
    // entry in the new table instead of changing the one being walked.
    const auto pending = std::exchange(_pending, {});
    for (const auto &waiting : pending) {
        waiting->timer.cancel();
        waiting->done.complete({core::Json(), error});
    }
}

// ---- Sending and timers ----------------------------------------------------------

void HubConnection::sendRecord(const core::Json &message)
{
    // Without a socket the record is dropped silently; invoke() and send() check the state
    // beforehand.
    if (!_socket)
        return;
    _socket->sendTextMessage(QString::fromUtf8(core::dumpJson(message)) + kRecordSeparator);
    // Sending anything tells the server that the client is there, so the wait for the next ping
    // starts afresh.
    armKeepAlive();
}

void HubConnection::armKeepAlive()
{
    // Does nothing before the handshake is done, when a ping would be out of place; zero or less
    // turns pings off.
    if (_phase != Phase::Open || _options.keepAliveMs <= 0)
        return;
    _keepAliveTimer = _scheduler.once(_options.keepAliveMs, [this] {
        core::Json ping = core::Json::object();
        ping["type"] = int(Ping);
        // sendRecord() arms the timer again, and so one ping leads to the next while the
        // connection is idle.
        sendRecord(ping);
    });
}

void HubConnection::armServerTimeout()
{
    if (_options.serverTimeoutMs <= 0)
        return;
    // Catches a connection that died without the socket noticing; it is treated like a dropped
    // one, so reconnecting is allowed.
    _serverTimer = _scheduler.once(_options.serverTimeoutMs, [this] {
        connectionLost(QStringLiteral("server time-out elapsed without receiving a message from the server"),
                       true);
    });
}

void HubConnection::setState(HubConnectionState state)
{
    if (_state == state)
        return;
    _state = state;
    // Cleared before the signal, so listeners of Disconnected do not see the old id. While
    // reconnecting it stays until openSocket() stores a new one.
    if (state == HubConnectionState::Disconnected)
        _connectionId.clear();
    emit stateChanged(state);
}

QString HubConnection::redact(QString text) const
{
    // An empty search text would match at every position, so it is ruled out first. The token is
    // struck out both plain and encoded, since the address carries the encoded form.
    if (!_tokenForRedaction.isEmpty()) {
        text.replace(_tokenForRedaction, QStringLiteral("***"));
        text.replace(QString::fromLatin1(core::UrlHelpers::encodeComponent(_tokenForRedaction)),
                     QStringLiteral("***"));
    }
    return text;
}

} // namespace platform

#include "moc_hub_connection.cpp"
