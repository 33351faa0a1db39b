/*
 * Plays the server side of a SignalR-style hub over WebSockets with JSON records. A client first
 * negotiates and gets a connection token, refuseUpgrade checks that token when the socket is
 * requested, and adopt attaches the socket. Incoming text is cut into records: the handshake comes
 * first, then messages that may invoke registered methods. Connections are stored by token, while
 * groups, signals and the sending methods use the connection id. _order lists the connections
 * whose handshake succeeded, and broadcasts and pings go through it.
 */
#include "dev_hub.h"

#include "dev_server.h"
#include "dev_store.h"

#include <QUrlQuery>
#include <QWebSocket>

namespace {

// Ends a record. A WebSocket message may carry several records or only part of one, so message
// borders cannot be used to split them.
constexpr QChar kRecordSeparator(0x1E);

// A missing key and a value of another type both give nullopt, so callers need no type check of
// their own before reading a string.
std::optional<QString> stringAt(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString queryValue(const DevRequest &request, const QString &key)
{
    return request.queryValue(key).value_or(QString());
}

} // namespace

DevHub::DevHub(DevServer &server, QString path, QObject *parent)
    : QObject(parent), _server(server), _path(std::move(path))
{
    connect(&_pingTimer, &QTimer::timeout, this, &DevHub::pingAll);
    // Starts the timer as well, so pings run every 15 seconds unless the interval is changed.
    setPingIntervalMs(15000);
}

DevHub::~DevHub()
{
    for (Connection &connection : _connections) {
        if (connection.socket) {
            // The signals are cut before the abort; otherwise onClosed could erase entries from
            // _connections while this loop walks it.
            connection.socket->disconnect(this);
            connection.socket->abort();
            delete connection.socket;
        }
    }
}

void DevHub::addMethod(const QString &name, Method method)
{
    // Names are stored in lower case and handleRecord lowers the target too, so calls ignore case.
    // Adding a name again replaces the earlier method.
    _methods.insert(name.toLower(), std::move(method));
}

// ---- Negotiate and hand-over --------------------------------------------------------

DevReply DevHub::negotiate(const DevRequest &, const DevUser &user)
{
    ++_negotiations;
    // A positive count is used up by one for each refused negotiation, so 2 refuses two and lets
    // the third through. A negative value is never changed here and refuses until it is reset.
    if (_refusals != 0) {
        if (_refusals > 0)
            --_refusals;
        return DevReply::text(503, "Service Unavailable");
    }
    Connection connection;
    connection.id = DevStore::newId();
    connection.token = DevStore::newId();
    connection.userId = user.id;
    // The entry exists before there is a socket. It stays out of _order until the handshake, so
    // broadcasts and pings skip it.
    _connections.insert(connection.token, connection);

    Json body = Json::object();
    body["negotiateVersion"] = 1;
    body["connectionId"] = connection.id.toStdString();
    body["connectionToken"] = connection.token.toStdString();
    Json transport = Json::object();
    transport["transport"] = "WebSockets";
    transport["transferFormats"] = Json::array({"Text", "Binary"});
    body["availableTransports"] = Json::array({transport});
    return DevReply::json(body);
}

// Returns the reply that turns the upgrade down, or nullopt when it may go ahead.
std::optional<DevReply> DevHub::refuseUpgrade(const DevRequest &request) const
{
    // Only looks at the count; negotiate is what uses it up.
    if (_refusals != 0)
        return DevReply::text(503, "Service Unavailable");
    // The "id" query parameter carries the connection token, not the connection id, and the token
    // is the key of _connections.
    const auto it = _connections.constFind(queryValue(request, QStringLiteral("id")));
    // A token opens one socket at a time, so a second upgrade with it is treated like an unknown
    // token.
    if (it == _connections.constEnd() || it->socket)
        return DevReply::text(404, "No Connection with that ID");
    // Browsers cannot set headers on a WebSocket, so hubs also read the token
    // from the "access_token" query parameter.
    DevRequest withToken = request;
    if (!withToken.hasHeader("Authorization")) {
        const QString token = queryValue(request, QStringLiteral("access_token"));
        if (!token.isEmpty())
            withToken.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
    }
    const DevServer::BearerCheck check = _server.checkBearer(withToken);
    if (!check.user)
        return check.refusal;
    // The socket must belong to the same user who negotiated, even when the bearer token is
    // otherwise accepted.
    if (check.user->id != it->userId)
        return DevReply::text(403, "Forbidden");
    return std::nullopt;
}

void DevHub::adopt(std::unique_ptr<QWebSocket> socket)
{
    const QString token = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("id"));
    auto it = _connections.find(token);
    // The state is checked again because the socket arrives separately from the upgrade check. On
    // this path the unique_ptr still owns the socket and destroys it.
    if (it == _connections.end() || it->socket) {
        socket->abort();
        return;
    }
    // Ownership passes from the unique_ptr to the hub as QObject parent.
    QWebSocket *raw = socket.release();
    raw->setParent(this);
    it->socket = raw;
    // The handlers capture the token rather than a reference to the entry, since the entry can be
    // erased or moved while the socket lives.
    connect(raw, &QWebSocket::textMessageReceived, this, [this, token](const QString &text) { onText(token, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, token] { onClosed(token); });
}

// ---- Receiving ------------------------------------------------------------------------

void DevHub::onText(const QString &token, const QString &text)
{
    auto it = _connections.find(token);
    if (it == _connections.end())
        return;
    // Text is gathered across messages because a record may arrive in pieces.
    it->buffer += text;
    qsizetype begin = 0;
    for (qsizetype end = it->buffer.indexOf(kRecordSeparator); end >= 0;
         end = it->buffer.indexOf(kRecordSeparator, begin)) {
        const QString record = it->buffer.mid(begin, end - begin);
        begin = end + 1;
        if (it->handshaken)
            handleRecord(*it, record);
        else
            handleHandshake(*it, record);
        // A method may have dropped this very connection.
        it = _connections.find(token);
        if (it == _connections.end() || !it->socket)
            return;
    }
    // Drops what was handled and keeps the unfinished tail. With "|" for the separator, "a|b|c"
    // yields "a" and "b", begin ends at 4, and "c" waits for more text.
    it->buffer.remove(0, begin);
}

void DevHub::handleHandshake(Connection &connection, const QString &record)
{
    if (_scriptedHandshake) {
        // The scripted answer serves one handshake: exchange clears it as it is read. The client's
        // record is not examined, and the frame goes out as given, so it must bring its own
        // separator.
        const QString frame = *std::exchange(_scriptedHandshake, std::nullopt);
        send(connection, frame);
        // A frame with a quoted error key counts as a refusal, so the connection is closed without
        // ever becoming connected.
        const bool refused = frame.contains(QStringLiteral("\"error\""));
        if (refused) {
            connection.socket->close();
            return;
        }
        connection.handshaken = true;
        _order.append(connection.token);
        emit connected(connection.id);
        return;
    }
    // Parsing with exceptions turned off gives a discarded value for bad JSON, which the checks
    // below turn into an error answer.
    const auto request = nlohmann::ordered_json::parse(record.toStdString(), nullptr, false);
    QString error;
    if (request.is_discarded() || !request.is_object())
        error = QStringLiteral("Handshake request is not a JSON object.");
    else if (stringAt(request, "protocol") != QStringLiteral("json"))
        error = QStringLiteral("The protocol '%1' is not supported.").arg(stringAt(request, "protocol").value_or(QString()));
    else if (!request.contains("version") || !request["version"].is_number_integer() || request["version"].get<int>() != 1)
        error = QStringLiteral("The server does not support version of the 'json' protocol.");
    if (!error.isEmpty()) {
        Json answer = Json::object();
        answer["error"] = error.toStdString();
        send(connection, QString::fromStdString(answer.dump()) + kRecordSeparator);
        connection.socket->close();
        return;
    }
    // The answer goes out before the connection joins _order and before connected is emitted, so
    // no broadcast or message sent by a slot can overtake the handshake reply.
    send(connection, QStringLiteral("{}") + kRecordSeparator);
    connection.handshaken = true;
    _order.append(connection.token);
    emit connected(connection.id);
}

void DevHub::handleRecord(Connection &connection, const QString &record)
{
    const auto message = nlohmann::ordered_json::parse(record.toStdString(), nullptr, false);
    // The key's presence is tested before it is read because indexing a const JSON object needs an
    // existing key.
    if (message.is_discarded() || !message.is_object() || !message.contains("type")
        || !message["type"].is_number_integer()) {
        closeConnections(QStringLiteral("Connection closed with an error. InvalidDataException"), false);
        return;
    }
    switch (message["type"].get<int>()) {
    case 1: {
        const QString target = stringAt(message, "target").value_or(QString());
        const std::optional<QString> invocationId = stringAt(message, "invocationId");
        const Json arguments = message.contains("arguments") && message["arguments"].is_array()
                                   ? message["arguments"]
                                   : Json::array();
        // The method may drop its own connection, which leaves the reference dangling. The token
        // is copied now so the entry can be looked up again afterwards.
        const QString token = connection.token;
        // Recorded before the method is looked up, so calls to unknown methods are kept too.
        _invocations.append({connection.id, target, arguments});
        Result result;
        const auto method = _methods.constFind(target.toLower());
        if (method == _methods.constEnd()) {
            result = Result::fail(QStringLiteral("Failed to invoke '%1' due to an error on the server. "
                                                 "HubException: Method does not exist.")
                                      .arg(target));
        } else {
            // An exception from the method becomes an error completion instead of escaping into
            // the socket's signal handler. The client gets a general message without the
            // exception's own text.
            try {
                result = (*method)(*this, Caller{connection.id, connection.userId}, arguments);
            } catch (const std::exception &) {
                result = Result::fail(
                    QStringLiteral("An unexpected error occurred invoking '%1' on the server.").arg(target));
            }
        }
        emit invocationReceived(target);
        auto it = _connections.find(token);
        // An invocation without an id expects no answer. Held completions suppress only the
        // answer: the method has already run. The lookup covers a connection dropped by the method
        // or by a slot of the signal above.
        if (invocationId && !_holdCompletions && it != _connections.end() && it->socket) {
            Json completion = Json::object();
            completion["type"] = 3;
            completion["invocationId"] = invocationId->toStdString();
            // A completion carries either an error or a result, not both.
            if (result.error)
                completion["error"] = result.error->toStdString();
            else
                completion["result"] = result.value;
            sendRecord(*it, completion);
        }
        break;
    }
    case 6:
        // Pings from the client are counted and need no answer.
        ++_pingsReceived;
        break;
    case 7:
        // The client asked to close. The entry itself is removed later, when the socket reports
        // disconnected and onClosed runs.
        connection.socket->close();
        break;
    default:
        break;
    }
}

void DevHub::onClosed(const QString &token)
{
    const auto it = _connections.constFind(token);
    if (it == _connections.constEnd())
        return;
    // Both values are copied first because forget erases the entry they come from.
    const QString id = it->id;
    const bool wasConnected = it->handshaken;
    forget(token);
    // A connection that never finished its handshake was never announced with connected, so its
    // end is not announced here either.
    if (wasConnected)
        emit disconnected(id);
}

// Removes a connection from groups, order and table together, and emits nothing; callers announce
// the end themselves. An unknown token is ignored.
void DevHub::forget(const QString &token)
{
    auto it = _connections.find(token);
    if (it == _connections.end())
        return;
    for (const QString &group : std::as_const(it->groups)) {
        _groups[group].removeAll(it->id);
        if (_groups[group].isEmpty())
            _groups.remove(group);
    }
    if (it->socket) {
        it->socket->disconnect(this);
        // Deletion is deferred because this can run inside a signal of that very socket.
        it->socket->deleteLater();
    }
    // Order and table must shrink together: sendToAll indexes _connections with tokens from
    // _order, and a stale token would insert a blank entry.
    _order.removeAll(token);
    _connections.erase(it);
}

// ---- Sending --------------------------------------------------------------------------

void DevHub::send(Connection &connection, const QString &frame)
{
    // A connection that has negotiated but has no socket yet gets nothing, and the frame is not
    // kept for later.
    if (connection.socket)
        connection.socket->sendTextMessage(frame);
}

void DevHub::sendRecord(Connection &connection, const Json &message)
{
    send(connection, QString::fromStdString(message.dump()) + kRecordSeparator);
}

namespace {
nlohmann::ordered_json invocation(const QString &target, const nlohmann::ordered_json &arguments)
{
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    message["type"] = 1;
    message["target"] = target.toStdString();
    // Arguments that are not an array are replaced by an empty one, so the message keeps its
    // shape. No invocation id is set, so the client owes no completion.
    message["arguments"] = arguments.is_array() ? arguments : nlohmann::ordered_json::array();
    return message;
}
} // namespace

void DevHub::sendToAll(const QString &target, const Json &arguments)
{
    const Json message = invocation(target, arguments);
    for (const QString &token : std::as_const(_order))
        sendRecord(_connections[token], message);
}

void DevHub::sendToGroup(const QString &group, const QString &target, const Json &arguments)
{
    const Json message = invocation(target, arguments);
    // Works on a copy of the member list, in the order they joined. An unknown group gives an
    // empty list and sends nothing.
    for (const QString &id : _groups.value(group)) {
        if (Connection *connection = byId(id))
            sendRecord(*connection, message);
    }
}

void DevHub::sendToConnection(const QString &connectionId, const QString &target, const Json &arguments)
{
    if (Connection *connection = byId(connectionId))
        sendRecord(*connection, invocation(target, arguments));
}

void DevHub::sendRawFrame(const QString &connectionId, const QString &frame)
{
    // No separator is added, so a test can send a broken record, part of one, or several at once.
    if (Connection *connection = byId(connectionId))
        send(*connection, frame);
}

void DevHub::pingAll()
{
    Json ping = Json::object();
    ping["type"] = 6;
    for (const QString &token : std::as_const(_order))
        sendRecord(_connections[token], ping);
}

void DevHub::setPingIntervalMs(int ms)
{
    _pingTimer.stop();
    // Zero or a negative interval leaves the timer stopped, which turns pings off.
    if (ms > 0)
        _pingTimer.start(ms);
}

// ---- Groups and connections ---------------------------------------------------------

void DevHub::addToGroup(const QString &connectionId, const QString &group)
{
    Connection *connection = byId(connectionId);
    // Membership is kept on both sides, in the connection's set and the group's list. Joining
    // twice is ignored so the list never holds an id twice and messages are not doubled.
    if (!connection || connection->groups.contains(group))
        return;
    connection->groups.insert(group);
    _groups[group].append(connectionId);
}

void DevHub::removeFromGroup(const QString &connectionId, const QString &group)
{
    Connection *connection = byId(connectionId);
    if (!connection || !connection->groups.remove(group))
        return;
    _groups[group].removeAll(connectionId);
    // Empty groups are removed so the table holds only groups with members.
    if (_groups[group].isEmpty())
        _groups.remove(group);
}

QStringList DevHub::groupMembers(const QString &group) const
{
    return _groups.value(group);
}

QStringList DevHub::groupsOf(const QString &connectionId) const
{
    const Connection *connection = byId(connectionId);
    if (!connection)
        return {};
    QStringList groups(connection->groups.begin(), connection->groups.end());
    // The set has no fixed order; sorting makes the result the same from run to run.
    groups.sort();
    return groups;
}

QStringList DevHub::connectionIds() const
{
    QStringList ids;
    // Follows the order in which handshakes finished and leaves out connections still waiting for
    // theirs.
    for (const QString &token : _order)
        ids.append(_connections.value(token).id);
    return ids;
}

QString DevHub::userIdOf(const QString &connectionId) const
{
    const Connection *connection = byId(connectionId);
    return connection ? connection->userId : QString();
}

DevHub::Connection *DevHub::byId(const QString &connectionId)
{
    // The table is keyed by token, so finding an id takes a scan. The pointer is good only until
    // _connections changes.
    for (Connection &connection : _connections) {
        if (connection.id == connectionId)
            return &connection;
    }
    return nullptr;
}

const DevHub::Connection *DevHub::byId(const QString &connectionId) const
{
    for (const Connection &connection : _connections) {
        if (connection.id == connectionId)
            return &connection;
    }
    return nullptr;
}

// ---- Test controls --------------------------------------------------------------------

void DevHub::dropConnections()
{
    // Iterates over the list returned by connectionIds, a separate copy, because dropConnection
    // removes tokens from _order.
    for (const QString &id : connectionIds())
        dropConnection(id);
}

void DevHub::dropConnection(const QString &connectionId)
{
    Connection *connection = byId(connectionId);
    if (!connection)
        return;
    // Copied because forget erases the entry and needs the token to the end.
    const QString token = connection->token;
    QWebSocket *socket = connection->socket;
    if (socket) {
        // A reset, not a close handshake: what a network failure looks like.
        socket->disconnect(this);
        socket->abort();
    }
    // The socket's signals are already cut, so onClosed will not run; the clean-up and the
    // disconnected signal have to be done here, and happen once.
    forget(token);
    emit disconnected(connectionId);
}

void DevHub::closeConnections(const std::optional<QString> &error, bool allowReconnect)
{
    Json close = Json::object();
    close["type"] = 7;
    if (error)
        close["error"] = error->toStdString();
    close["allowReconnect"] = allowReconnect;
    // Walks a copy of _order, since closing a socket can lead to onClosed and forget, which change
    // the original.
    for (const QString &token : QStringList(_order)) {
        auto it = _connections.find(token);
        if (it == _connections.end() || !it->socket)
            continue;
        // The close record goes out before the socket closes so the client can read the reason and
        // whether it may reconnect.
        sendRecord(*it, close);
        it->socket->close();
    }
}

void DevHub::refuseConnections(int count)
{
    // Positive refuses that many negotiations, negative refuses until this is called again, and
    // zero accepts. A new call replaces what was left of the old count.
    _refusals = count == 0 ? 0 : count;
}
