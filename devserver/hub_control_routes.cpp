// Test controls of the hubs, for clients that run in another process (the
// conformance test drives the official SignalR client through them). Loopback
// only like the rest of the stand-in, and each needs a valid bearer token.
#include "dev_hub.h"
#include "dev_routes.h"
#include "dev_server.h"

namespace {

using Json = nlohmann::ordered_json;

// Binds one POST action under the hub's own name, so control(server, "chat", "drop", ...) answers
// /dev/hubs/chat/drop and several hubs can be registered side by side. The bearer is checked by
// routeWithBearer; the user it yields is dropped here, so a handler sees the request alone and
// can't act differently per user.
void control(DevServer &server, const QString &name, const char *action,
             std::function<DevReply(const DevRequest &)> handler)
{
    // The handler is moved into the route's closure because the route is called long after this
    // function has returned.
    server.routeWithBearer("POST", QStringLiteral("/dev/hubs/") + name + QLatin1Char('/') + QLatin1String(action),
                           [handler = std::move(handler)](const DevRequest &request, const DevUser &) {
                               return handler(request);
                           });
}

} // namespace

// The closures keep `hub` by reference and use it whenever a request comes in, so the hub must
// outlive the server's routes.
void registerHubControlRoutes(DevServer &server, const QString &name, DevHub &hub)
{
    control(server, name, "drop", [&hub](const DevRequest &) {
        hub.dropConnections();
        return DevReply::empty(204);
    });
    // ?count=N refuses the next N negotiations; without it, until /accept.
    control(server, name, "refuse", [&hub](const DevRequest &request) {
        bool isNumber = false;
        // A missing count becomes an empty text, which fails to parse and leaves isNumber false.
        const int count = request.queryValue(QStringLiteral("count")).value_or(QString()).toInt(&isNumber);
        // Just a positive number sets a limit: "3" passes 3, while "0", "-2", "abc" and no count
        // at all pass -1, the open-ended refusal.
        hub.refuseConnections(isNumber && count > 0 ? count : -1);
        return DevReply::empty(204);
    });
    control(server, name, "accept", [&hub](const DevRequest &) {
        hub.acceptConnections();
        return DevReply::empty(204);
    });
    // ?error=text&allowReconnect=true
    control(server, name, "close", [&hub](const DevRequest &request) {
        // The error goes on as an optional, so no error and an empty one stay distinct.
        // Reconnecting is allowed for the exact text "true"; "True" or "1" count as false.
        hub.closeConnections(request.queryValue(QStringLiteral("error")),
                             request.queryValue(QStringLiteral("allowReconnect")) == QStringLiteral("true"));
        return DevReply::empty(204);
    });
    // The body, as one text frame, to every connection.
    control(server, name, "raw", [&hub](const DevRequest &request) {
        // The body is not parsed here, so a test can send frames that are not valid hub messages.
        for (const QString &id : hub.connectionIds())
            hub.sendRawFrame(id, QString::fromUtf8(request.body));
        return DevReply::empty(204);
    });
    // A ping now; with ?intervalMs=N, pings every N ms from now on (0 stops them).
    control(server, name, "ping", [&hub](const DevRequest &request) {
        // The interval is set before the immediate ping, and that ping is sent even when the
        // interval is 0. A text that is not a number reads as 0 too.
        if (const auto interval = request.queryValue(QStringLiteral("intervalMs")))
            hub.setPingIntervalMs(interval->toInt());
        hub.pingAll();
        return DevReply::empty(204);
    });
    // A burst of note-progress messages for throughput measurements:
    // ?count=N&bytes=B&group=G sends N "NotaParcial" messages to group G (to
    // everyone without it), each carrying one section whose body is B bytes.
    control(server, name, "burst", [&hub](const DevRequest &request) {
        // Without a count one message is sent; an unreadable count reads as 0 and sends none.
        // 5000000 is cut to 1000000.
        const int count = qBound(0, request.queryValue(QStringLiteral("count")).value_or(QStringLiteral("1")).toInt(), 1000000);
        // The upper bound 1 << 20 is 1048576, one MiB per message body.
        const int bytes = qBound(0, request.queryValue(QStringLiteral("bytes")).value_or(QStringLiteral("1024")).toInt(), 1 << 20);
        const std::optional<QString> group = request.queryValue(QStringLiteral("group"));
        // The section is the same in each message, so it is built once before the loop.
        Json section = Json::object();
        section["codigo"] = "S";
        section["titulo"] = "Progreso";
        // 'x' is one byte in UTF-8 and needs no JSON escaping, so the body is exactly `bytes` long
        // on the wire as well.
        section["cuerpo"] = std::string(std::size_t(bytes), 'x');
        for (int i = 0; i < count; ++i) {
            // Two arguments: the index as text and a list with the one section. For i = 2 that is
            // ["2", [{"codigo": "S", ...}]]. The index lets a receiver check order and gaps.
            const Json arguments = Json::array({std::to_string(i), Json::array({section})});
            if (group)
                hub.sendToGroup(*group, QStringLiteral("NotaParcial"), arguments);
            else
                hub.sendToAll(QStringLiteral("NotaParcial"), arguments);
        }
        return DevReply::empty(204);
    });
    // {"target": "...", "arguments": [...], "group": "..." (optional)}
    control(server, name, "send", [&hub](const DevRequest &request) {
        // The optional, the object type and the key are tested in this order because each later
        // test relies on the one before.
        if (!request.json || !request.json->is_object() || !(*request.json).contains("target")
            || !(*request.json)["target"].is_string())
            return DevReply::error(400, QStringLiteral("A target is required."));
        const Json &body = *request.json;
        const QString target = QString::fromStdString(body["target"].get<std::string>());
        // `body` is const, and operator[] on a const object must not be given a missing key; hence
        // the contains() test. Without arguments the target is invoked with [].
        const Json arguments = body.contains("arguments") ? body["arguments"] : Json::array();
        // A group that is not a text is treated as absent, and the message then goes to everyone.
        if (body.contains("group") && body["group"].is_string())
            hub.sendToGroup(QString::fromStdString(body["group"].get<std::string>()), target, arguments);
        else
            hub.sendToAll(target, arguments);
        return DevReply::empty(204);
    });
    // Registered directly, since control() makes POST routes only. The reply has the form
    // {"connections": [{"connectionId", "groups"}], "pingsReceived", "negotiations",
    // "invocations"}.
    server.routeWithBearer("GET", QStringLiteral("/dev/hubs/") + name + QStringLiteral("/state"),
                           [&hub](const DevRequest &, const DevUser &) {
                               Json state = Json::object();
                               Json connections = Json::array();
                               for (const QString &id : hub.connectionIds()) {
                                   Json connection = Json::object();
                                   connection["connectionId"] = id.toStdString();
                                   Json groups = Json::array();
                                   for (const QString &group : hub.groupsOf(id))
                                       groups.push_back(group.toStdString());
                                   connection["groups"] = groups;
                                   connections.push_back(connection);
                               }
                               state["connections"] = connections;
                               state["pingsReceived"] = hub.pingsReceived();
                               state["negotiations"] = hub.negotiations();
                               // Only the target names of the invocations are reported, not their
                               // arguments; the list keeps the hub's order and repeats a target
                               // invoked twice.
                               Json targets = Json::array();
                               for (const DevHub::Invocation &invocation : hub.invocations())
                                   targets.push_back(invocation.target.toStdString());
                               state["invocations"] = targets;
                               return DevReply::json(state);
                           });
}
