#include "dev_server.h"

#include <algorithm>
#include <QPointer>
#include "notes_hub.h"

#include "chat_hub.h"
#include "dev_hub.h"
#include "dev_routes.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    // A method without a name here is still recorded and routed under this word, so it normally
    // ends as 405 or 404.
    default: return "UNKNOWN";
    }
}

DevRequest toDevRequest(const QHttpServerRequest &incoming)
{
    DevRequest request;
    request.method = methodName(incoming.method());
    const QUrl url = incoming.url();
    // The path stays encoded so that "%2F" inside a segment is not taken for a separator;
    // matches() decodes after the split.
    request.path = url.path(QUrl::FullyEncoded).toUtf8();
    request.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    request.headers = incoming.headers();
    request.body = incoming.body();
    if (request.isForm())
        request.form = DevRequest::decodeForm(request.body);
    else if (request.isJson() && !request.body.isEmpty()) {
        // The last argument turns exceptions off: malformed JSON gives a discarded value, the json
        // field stays absent and the raw body can still be read.
        auto parsed = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (!parsed.is_discarded())
            request.json = std::move(parsed);
    }
    return request;
}

// "/api/app/x/" -> {"api", "app", "x", ""}: a trailing slash is a segment of its own,
// so "/x/" and "/x" stay different paths, as on the real service.
QList<QByteArray> pathSegments(const QByteArray &path)
{
    QList<QByteArray> segments = path.split('/');
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    return segments;
}

bool isParameter(const QString &segment)
{
    // "{id}" is a parameter; "{}" has only two characters and counts as literal text.
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

// Compares segment by segment, with no wildcard for several segments. *params is written only on a
// full match, so a failed candidate leaves nothing behind.
bool matches(const QStringList &pattern, const QList<QByteArray> &segments, QHash<QString, QString> *params)
{
    if (pattern.size() != segments.size())
        return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Decoding one segment at a time lets "a%2Fb" fill a single "{id}" with "a/b".
        const QString decoded = QUrl::fromPercentEncoding(segments[i]);
        if (isParameter(pattern[i])) {
            // A parameter needs a value: "/users/" does not match "/users/{id}", though both have
            // two segments.
            if (decoded.isEmpty())
                return false;
            found.insert(pattern[i].mid(1, pattern[i].size() - 2), decoded);
        } else if (pattern[i] != decoded) {
            return false;
        }
    }
    *params = std::move(found);
    return true;
}

QString bearerToken(const DevRequest &request)
{
    // "Bearer abc" gives "abc", with the scheme in either case. Another scheme, or a header
    // without a space, gives an empty string, just like no header.
    const QByteArray authorization = request.header("Authorization").trimmed();
    const qsizetype space = authorization.indexOf(' ');
    if (space < 0 || authorization.left(space).compare("bearer", Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromLatin1(authorization.mid(space + 1).trimmed());
}

} // namespace

// The socket side: Qt HttpServer parses the requests, DevServer routes them.
class DevServer::Front final : public QAbstractHttpServer
{
public:
    explicit Front(DevServer &owner) : _owner(owner)
    {
        // Qt hands an upgraded socket over only while this signal has a receiver.
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] { _owner.adoptWebSockets(); });
    }

protected:
    // Returning true tells Qt that the request is taken care of. Upgrades are sorted out first, so
    // the drop, delay and hold faults do not touch them; after that the first fault that applies
    // decides, in the order drop, delay, hold.
    bool handleRequest(const QHttpServerRequest &incoming, QTcpSocket *socket) override
    {
        DevRequest request = toDevRequest(incoming);
        if (request.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            // Accepting means writing nothing and answering true: Qt then
            // passes the socket to its WebSocket server. A refusal answers
            // false, and missingHandler() writes it before Qt closes the socket.
            _refusal = _owner.upgrade(request);
            return !_refusal.has_value();
        }
        if (_owner._faults.takeDrop(request.path)) {
            // Received, then the connection closes without an answer.
            _owner.record(request);
            _owner.logAccess(request, "dropped");
            // Queued, so the socket is closed only after Qt has finished with this call and not
            // while it is still handling the request.
            QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
            emit _owner.requestHandled();
            return true;
        }
        // The route runs now: its effects, the log entry and requestHandled() all come before the
        // wait, and only the writing is put off.
        if (const std::optional<int> delayMs = _owner._faults.takeDelay(request.path)) {
            // Answered as usual, later.
            const DevReply reply = _owner.dispatch(request);
            // A responder can be moved but not copied; shared ownership lets the timer's lambda
            // carry it until the answer is due.
            auto responder = std::make_shared<QHttpServerResponder>(makeResponder(incoming, socket));
            // The client may give up before the answer is due, and Qt then
            // deletes its socket: the answer goes only to a client still there.
            const QPointer<QTcpSocket> client(socket);
            ++_delayedDue;
            // With this as context object, the timer's call is dropped if Front is destroyed
            // first.
            QTimer::singleShot(*delayMs, this, [this, responder, reply, client] {
                // Counted down even when the client has left, so the counter follows the timers
                // and not the connections.
                --_delayedDue;
                if (client && client->state() == QAbstractSocket::ConnectedState)
                    writeReply(*responder, reply);
            });
            return true;
        }
        if (_owner._faults.takeHold(request.path)) {
            // Received, never answered: the client's own time-out has to end it.
            _owner.record(request);
            _owner.logAccess(request, "held");
            // No route has run yet, so the request has had no effect on the store; releaseHeld()
            // can still run it, while answerHeld() never does.
            _held.push_back({std::make_unique<QHttpServerResponder>(makeResponder(incoming, socket)), request, socket});
            emit _owner.requestHandled();
            return true;
        }
        const DevReply reply = _owner.dispatch(request);

        QHttpServerResponder responder = makeResponder(incoming, socket);
        writeReply(responder, reply);
        return true;
    }

    // Writes in wire order: status, headers, body. Content-Length is added here, 0 for an empty
    // body, so that the client knows where the answer ends; a handler must not set that header
    // itself or it would go out twice.
    static void writeReply(QHttpServerResponder &responder, const DevReply &reply)
    {
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        for (const auto &[name, value] : reply.headers)
            responder.writeHeader(name, value);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeBody(reply.body);
    }

    void missingHandler(const QHttpServerRequest &incoming, QTcpSocket *socket) override
    {
        // handleRequest() answers every request itself, unknown routes included;
        // only a refused WebSocket upgrade ends here.
        if (!_refusal)
            return;
        // Emptied as it is read, so one refusal cannot be written for a later request.
        const DevReply reply = *std::exchange(_refusal, std::nullopt);
        QHttpServerResponder responder = makeResponder(incoming, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        for (const auto &[name, value] : reply.headers)
            responder.writeHeader(name, value);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeBody(reply.body);
    }

public:
    // A held request keeps what it asked, so that releaseHeld can still run its route.
    struct Held {
        // Null once releaseHeld() has answered the request.
        std::unique_ptr<QHttpServerResponder> responder;
        DevRequest request;
        // The client may give up first (its time-out) and close the
        // connection: the socket is then gone and must not be touched.
        QPointer<QTcpSocket> socket;
    };
    // In order of arrival. The indexes given to releaseHeld() are positions in this list after
    // pruning.
    std::vector<Held> _held;
    // Delayed answers not yet due.
    int _delayedDue = 0;

    // Forgets held requests whose client has gone away.
    void pruneHeld()
    {
        // The others keep their order but move up: when the first of three clients has left, index
        // 0 means the second request.
        std::erase_if(_held, [](const Held &held) {
            return !held.socket || held.socket->state() != QAbstractSocket::ConnectedState;
        });
    }

private:
    DevServer &_owner;
    // Carries the answer of a refused upgrade from handleRequest() to missingHandler().
    std::optional<DevReply> _refusal;
};

namespace {

// An empty function means that no default was set, and the constructor then takes the machine's
// clock.
std::function<qint64()> &defaultClock()
{
    static std::function<qint64()> clock;
    return clock;
}

std::function<qint64()> machineClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

} // namespace

// Reaches only servers built afterwards, since each copies the clock when it is constructed.
// Passing an empty function brings the machine's clock back.
void DevServer::setDefaultClock(std::function<qint64()> nowUtcMs)
{
    defaultClock() = std::move(nowUtcMs);
}

DevServer::DevServer(QObject *parent) : DevServer(defaultClock() ? defaultClock() : machineClock(), parent) {}

// The store gets a lambda that reads _nowUtcMs at each call and not a copy of the clock, so a
// later setClock() reaches the store too.
DevServer::DevServer(std::function<qint64()> nowUtcMs, QObject *parent)
    : QObject(parent), _front(std::make_unique<Front>(*this)), _store([this] { return _nowUtcMs(); }),
      _nowUtcMs(std::move(nowUtcMs))
{
    registerAllRoutes(*this);
    // The demo practice is laid out around this server's clock, and its past
    // sessions come with recordings; store().reset() lays both out again.
    _store.setRecordings(&_sessions);
    // Set before the first reset() below. closeOverdue() comes after the three seeding calls, so
    // it works on _sessions as they leave it.
    _store.setSeedListener([this] {
        seedDemoRecordings(_sessions, _store, _nowUtcMs());
        seedAssistantHistory(_sessions, _store, _nowUtcMs());
        devnotes::seedDemoNotes(_sessions, _store, _nowUtcMs());
        _sessions.closeOverdue(_nowUtcMs());
        _chat.followPractice(_store);
        if (_store.patientPortalDemo())
            _chat.followPatientsNextAppointment(_store, _nowUtcMs());
    });
    // A moved, confirmed or cancelled appointment reaches its chat at once:
    // the conversation follows the pair's next appointment and both sides
    // hear of it.
    _store.setReservationListener([this](const QString &reservationId) {
        const std::optional<DevReservation> reservation = _store.reservationById(reservationId);
        if (!reservation)
            return;
        const std::optional<DevProfessional> professional = _store.professionalById(reservation->professionalId);
        std::optional<DevChatConversation> conversation = _chat.byReservation(reservationId);
        // The pair's conversation may be tied to another of their appointments; then it is found
        // through the therapist's and the patient's user ids.
        if (!conversation && professional)
            conversation = _chat.between(professional->userId, reservation->patientUserId);
        if (!conversation)
            return;
        _chat.followNextAppointment(conversation->id, _store, _nowUtcMs());
        // Looked up again because the copy above was taken before followNextAppointment() and may
        // still show the old appointment.
        devchat::announceConversation(*this, *_chat.conversation(conversation->id));
    });
    // The conversations are about the practice's sessions, and the practice's
    // seed has them follow their next appointment: the practice first, then
    // the conversations, then the practice again with its followers.
    _store.reset();
    _chat.seed(_store, _nowUtcMs());
    _store.reset();
}

DevServer::~DevServer()
{
    // Hubs own sockets that the front's WebSocket server still knows.
    _hubs.clear();
}

quint16 DevServer::listen(quint16 port)
{
    // Loopback only: the stand-in holds demo credentials and must not be reachable
    // from the network, nor make the system firewall ask.
    _port = _front->listen(QHostAddress::LocalHost, port);
    // Port 0 asks the system for a free port, and the one it chose is kept for baseUrl() and
    // comeBack(). A result of 0 means that listening failed.
    return _port;
}

QUrl DevServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(_port));
}

QList<QHostAddress> DevServer::listeningAddresses() const
{
    QList<QHostAddress> addresses;
    for (const QTcpServer *server : _front->servers()) {
        if (server->isListening())
            addresses.append(server->serverAddress());
    }
    return addresses;
}

void DevServer::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    Q_ASSERT(pattern.startsWith(QLatin1Char('/')));
    // "/api/x" splits into "", "api", "x"; the empty first part goes, as in pathSegments(), so
    // that both sides have the same count.
    QStringList segments = pattern.split(QLatin1Char('/'));
    segments.removeFirst();
    _routes.append({method.toUpper(), segments, std::move(handler)});
}

void DevServer::routeWithBearer(const QByteArray &method, const QString &pattern, BearerHandler handler)
{
    // The token is checked at each request, not at registration, and the handler runs only when it
    // belongs to an existing account.
    route(method, pattern, [this, handler = std::move(handler)](const DevRequest &request) {
        const BearerCheck check = checkBearer(request);
        if (!check.user)
            return check.refusal;
        return handler(request, *check.user);
    });
}

// Exactly one half of the result counts: the user when the token is good, otherwise the refusal,
// whose description names the reason.
DevServer::BearerCheck DevServer::checkBearer(const DevRequest &request) const
{
    const DevTokens::AccessCheck access = _tokens.checkAccessToken(bearerToken(request), nowUtcMs());
    switch (access.state) {
    case DevTokens::AccessState::Missing:
        return {std::nullopt, DevReply::invalidToken(QStringLiteral("The access token is missing."))};
    case DevTokens::AccessState::Unknown:
        return {std::nullopt, DevReply::invalidToken(QStringLiteral("The access token is not valid."))};
    case DevTokens::AccessState::Revoked:
        return {std::nullopt, DevReply::invalidToken(QStringLiteral("The access token was revoked."))};
    case DevTokens::AccessState::Expired:
        return {std::nullopt, DevReply::invalidToken(QStringLiteral("The access token expired."))};
    case DevTokens::AccessState::Valid:
        break;
    }
    // A token can outlive its account, so a valid one still needs this lookup.
    std::optional<DevUser> user = _store.userById(access.grant.userId);
    if (!user)
        return {std::nullopt, DevReply::invalidToken(QStringLiteral("The account no longer exists."))};
    return {std::move(user), {}};
}

// Nothing is laid out again here: the seeded practice keeps its dates until the store is reset.
void DevServer::setClock(std::function<qint64()> nowUtcMs)
{
    _nowUtcMs = std::move(nowUtcMs);
}

QList<DevRequest> DevServer::requestsTo(const QByteArray &path) const
{
    QList<DevRequest> found;
    for (const DevRequest &request : _requests) {
        // Compared as recorded, percent-encoded and without the query.
        if (request.path == path)
            found.append(request);
    }
    return found;
}

void DevServer::setRequestLogLimit(int limit)
{
    // A negative limit counts as 0, which turns recording off. Lowering it drops the oldest
    // entries: with five recorded and a limit of 3, the first two go.
    _requestLogLimit = qMax(0, limit);
    if (_requests.size() > _requestLogLimit)
        _requests.remove(0, _requests.size() - _requestLogLimit);
}

void DevServer::record(const DevRequest &request)
{
    // Has to come before the size test: with a limit of 0 that test would hold for an empty list
    // and removeFirst() would have nothing to remove.
    if (_requestLogLimit == 0)
        return;
    if (_requests.size() >= _requestLogLimit)
        _requests.removeFirst();
    _requests.append(request);
    // The time goes on the stored copy; the caller's request is left as it was.
    _requests.last().receivedAtMs = nowUtcMs();
}

void DevServer::goAway(int forMs)
{
    // Does nothing before listen() has succeeded, and a second call during an outage does not
    // change how long it lasts.
    if (_away || _port == 0)
        return;
    _away = true;
    // Held requests do not survive an outage: their responders go before the sockets they write to
    // are aborted.
    _front->_held.clear();
    for (QTcpServer *server : _front->servers()) {
        server->close();
        // Closing a QTcpServer only stops new connections. The accepted sockets are its children
        // and have to be aborted one by one.
        const QList<QTcpSocket *> open = server->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : open)
            socket->abort();
    }
    // Upgraded sockets belong to the hubs, which close their own.
    for (auto &[path, hub] : _hubs)
        hub->dropConnections();
    // With 0 or less the server stays away until comeBack() is called.
    if (forMs > 0)
        QTimer::singleShot(forMs, this, [this] { comeBack(); });
}

void DevServer::comeBack()
{
    if (!_away)
        return;
    for (QTcpServer *server : _front->servers()) {
        // The same port again, so that baseUrl() stays right for clients that reconnect.
        if (!server->isListening())
            server->listen(QHostAddress::LocalHost, _port);
    }
    _away = false;
}

int DevServer::heldCount() const
{
    // Every request held since the last drop, also one whose client has
    // given up since: tests count the attempts a client made.
    return int(_front->_held.size());
}

int DevServer::delayedDueCount() const
{
    return _front->_delayedDue;
}

int DevServer::heldWaitingCount() const
{
    // Counts without pruning, so that heldCount() still includes the clients that gave up.
    return int(std::count_if(_front->_held.begin(), _front->_held.end(), [](const Front::Held &held) {
        return held.socket && held.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void DevServer::dropHeld()
{
    // Pruning first leaves only entries with a live socket, which the loop relies on when it calls
    // abort() without a check.
    _front->pruneHeld();
    for (const auto &held : _front->_held)
        held.socket->abort();
    _front->_held.clear();
}

// Sends the same reply to each waiting client without running any route, so the held requests have
// no effect on the store.
void DevServer::answerHeld(const DevReply &reply)
{
    _front->pruneHeld();
    for (const auto &held : _front->_held) {
        QHttpServerResponder *responder = held.responder.get();
        responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        for (const auto &[name, value] : reply.headers)
            responder->writeHeader(name, value);
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder->writeBody(reply.body);
    }
    _front->_held.clear();
}

void DevServer::releaseHeld(QList<int> order)
{
    _front->pruneHeld();
    // The list is taken out before any route runs, so a request held from now on lands in a fresh
    // list and not in the one being worked through.
    std::vector<Front::Held> held = std::move(_front->_held);
    _front->_held.clear();
    // No order given means order of arrival. With three held, {2, 0} answers the third, then the
    // first, and closes the second.
    if (order.isEmpty())
        for (int i = 0; i < int(held.size()); ++i)
            order.append(i);
    for (const int index : std::as_const(order)) {
        // An index out of range is skipped, and so is a repeated one, since its responder was
        // reset the first time.
        if (index < 0 || index >= int(held.size()) || !held[size_t(index)].responder)
            continue;
        Front::Held &one = held[size_t(index)];
        // Calls route() and not dispatch(), because the request was already recorded when it was
        // held. The handler sees the state of the server as it is now.
        const DevReply reply = route(one.request);
        QHttpServerResponder *responder = one.responder.get();
        responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        for (const auto &[name, value] : reply.headers)
            responder->writeHeader(name, value);
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder->writeBody(reply.body);
        one.responder.reset();
    }
    // Requests the order left out are closed unanswered.
    for (const auto &rest : held)
        if (rest.responder && rest.socket)
            rest.socket->abort();
}

void DevServer::logAccess(const DevRequest &request, const QByteArray &outcome) const
{
    if (!_accessLog)
        return;
    // Only method, path and outcome are printed. The query, headers and body stay out because they
    // can carry passwords and tokens.
    std::fprintf(stderr, "%s %s %s\n", request.method.constData(), request.path.constData(), outcome.constData());
    std::fflush(stderr);
}

DevReply DevServer::dispatch(DevRequest &request)
{
    // Recorded before routing, so requests that end in 404, 405 or 500 are in the log too, without
    // pathParams, which route() fills in later.
    record(request);
    return route(request);
}

DevReply DevServer::route(DevRequest &request)
{
    const QList<QByteArray> segments = pathSegments(request.path);
    QByteArrayList allowed;
    const Route *chosen = nullptr;
    for (const Route &candidate : _routes) {
        QHash<QString, QString> params;
        if (!matches(candidate.segments, segments, &params))
            continue;
        // The path fits but the method does not. The search goes on, and the methods met are kept
        // for the 405: with GET and PUT registered, DELETE gets "Allow: GET, PUT".
        if (candidate.method != request.method) {
            if (!allowed.contains(candidate.method))
                allowed.append(candidate.method);
            continue;
        }
        // Points into _routes, so a handler must not register routes while it runs.
        chosen = &candidate;
        request.pathParams = std::move(params);
        break;
    }

    DevReply reply;
    // A scripted answer comes first, even for an unknown path, and the handler is then not run at
    // all.
    if (std::optional<DevReply> scripted = _faults.takeAnswer(request.path)) {
        reply = std::move(*scripted);
    } else if (chosen) {
        try {
            reply = chosen->handler(request);
            // The route's effects stay; the client gets the scripted answer.
            if (std::optional<DevReply> replacement = _faults.takeReplacement(request.path))
                reply = std::move(*replacement);
        } catch (const std::exception &error) {
            // The exception's text goes to stderr only; the client sees a fixed message.
            std::fprintf(stderr, "devserver: %s %s failed: %s\n", request.method.constData(),
                         request.path.constData(), error.what());
            reply = DevReply::error(500, QStringLiteral("Se produjo un error interno en el servidor."));
        }
    } else if (!allowed.isEmpty()) {
        reply = DevReply::empty(405);
        reply.withHeader("Allow", allowed.join(", "));
    } else {
        reply = DevReply::empty(404);
    }

    logAccess(request, QByteArray::number(reply.status));
    emit requestHandled();
    return reply;
}

// ---- Hubs ---------------------------------------------------------------------------

DevHub &DevServer::addHub(const QString &path)
{
    auto it = _hubs.find(path);
    // Adding a path twice gives back the first hub, so its negotiate route is registered once.
    if (it != _hubs.end())
        return *it->second;
    auto hub = std::make_unique<DevHub>(*this, path);
    // The reference stays good after the move, since only the pointer changes hands and not the
    // hub; the negotiate handler keeps using it.
    DevHub &added = *hub;
    _hubs.emplace(path, std::move(hub));
    routeWithBearer("POST", path + QStringLiteral("/negotiate"),
                    [&added](const DevRequest &request, const DevUser &user) { return added.negotiate(request, user); });
    return added;
}

DevHub *DevServer::hub(const QString &path) const
{
    const auto it = _hubs.find(path);
    return it == _hubs.end() ? nullptr : it->second.get();
}

std::optional<DevReply> DevServer::upgrade(DevRequest &request)
{
    record(request);
    std::optional<DevReply> refusal;
    // Hubs are stored under their decoded path, while request.path is still encoded.
    const DevHub *target = hub(QUrl::fromPercentEncoding(request.path));
    if (!target)
        refusal = DevReply::empty(404);
    else
        refusal = target->refuseUpgrade(request);
    // 101, Switching Protocols, stands for an accepted upgrade; no reply object exists for it.
    logAccess(request, QByteArray::number(refusal ? refusal->status : 101));
    emit requestHandled();
    return refusal;
}

void DevServer::adoptWebSockets()
{
    // One signal may stand for several waiting sockets, so the queue is emptied each time.
    while (_front->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = _front->nextPendingWebSocketConnection();
        if (!socket)
            break;
        DevHub *target = hub(socket->requestUrl().path());
        if (!target) {
            socket->abort();
            continue;
        }
        // From here on the hub owns the socket.
        target->adopt(std::move(socket));
    }
}
