#include "dev_routes.h"
#include "dev_server.h"

#include <nlohmann/json.hpp>

#include <QTimer>

namespace {

using Json = nlohmann::ordered_json;

DevReply badRequest(const char *message)
{
    return DevReply::error(400, QString::fromUtf8(message));
}

// POST /dev/faults {"path", "kind": "status" | "page" | "drop" | "delay" | "hold" | "token", "status"?, "delayMs"?, "times"?}
// "page" answers with an HTML page and no message of the back-end's own, as a
// gateway in front of it does when the back-end is down (502 by default).
DevReply armFault(DevServer &server, const DevRequest &request)
{
    if (!request.json || !request.json->is_object())
        return badRequest("Se esperaba un objeto JSON.");
    const Json &body = *request.json;
    if (!body.contains("path") || !body["path"].is_string() || !body.contains("kind") || !body["kind"].is_string())
        return badRequest("Faltan \"path\" o \"kind\".");
    const QByteArray path = QByteArray::fromStdString(body["path"].get<std::string>());
    if (!path.startsWith('/'))
        return badRequest("\"path\" debe empezar con \"/\".");
    int times = 1;
    if (body.contains("times")) {
        if (!body["times"].is_number_integer() || body["times"].get<int>() < 1)
            return badRequest("\"times\" debe ser un entero positivo.");
        times = body["times"].get<int>();
    }
    const std::string kind = body["kind"].get<std::string>();
    DevFaults &faults = server.faults();
    if (kind == "status") {
        if (!body.contains("status") || !body["status"].is_number_integer())
            return badRequest("Falta \"status\".");
        const int status = body["status"].get<int>();
        if (status < 100 || status > 599)
            return badRequest("\"status\" no es un estado HTTP.");
        faults.status(path, status, times);
    } else if (kind == "page") {
        int status = 502;
        if (body.contains("status")) {
            if (!body["status"].is_number_integer() || body["status"].get<int>() < 400 || body["status"].get<int>() > 599)
                return badRequest("\"status\" no es un estado de error HTTP.");
            status = body["status"].get<int>();
        }
        const QByteArray page = "<html><head><title>" + QByteArray::number(status)
                                + " Bad Gateway</title></head><body><center><h1>" + QByteArray::number(status)
                                + " Bad Gateway</h1></center><hr><center>nginx</center></body></html>";
        faults.answerNext(path, DevReply::text(status, page, "text/html"), times);
    } else if (kind == "drop") {
        faults.drop(path, times);
    } else if (kind == "delay") {
        if (!body.contains("delayMs") || !body["delayMs"].is_number_integer() || body["delayMs"].get<int>() < 0)
            return badRequest("Falta \"delayMs\".");
        faults.delay(path, body["delayMs"].get<int>(), times);
    } else if (kind == "hold") {
        faults.hold(path, times);
    } else if (kind == "token") {
        faults.rejectTokenOnce(path, times);
    } else {
        return badRequest("\"kind\" debe ser status, page, drop, delay, hold o token.");
    }
    return DevReply::empty(204);
}

} // namespace

void registerFaultRoutes(DevServer &server)
{
    // POST /dev/away {"ms"}: the back-end goes away for `ms` milliseconds
    // (answered first, then the listener closes).
    server.routeWithBearer("POST", QStringLiteral("/dev/away"), [&server](const DevRequest &request, const DevUser &) {
        if (!request.json || !request.json->is_object() || !request.json->contains("ms") ||
            !(*request.json)["ms"].is_number_integer() || (*request.json)["ms"].get<int>() < 1)
            return badRequest("Falta \"ms\" (un entero positivo).");
        const int ms = (*request.json)["ms"].get<int>();
        QTimer::singleShot(50, &server, [&server, ms] { server.goAway(ms); });
        return DevReply::empty(204);
    });
    // POST /dev/tokens/revoke {"access"?, "refresh"?}: every token issued so
    // far stops working (both kinds unless one is set false). The application's
    // next refresh is refused with invalid_grant: its session ends.
    server.routeWithBearer("POST", QStringLiteral("/dev/tokens/revoke"),
                           [&server](const DevRequest &request, const DevUser &) {
                               bool access = true;
                               bool refresh = true;
                               if (request.json && request.json->is_object()) {
                                   const Json &body = *request.json;
                                   if (body.contains("access")) {
                                       if (!body["access"].is_boolean())
                                           return badRequest("\"access\" debe ser true o false.");
                                       access = body["access"].get<bool>();
                                   }
                                   if (body.contains("refresh")) {
                                       if (!body["refresh"].is_boolean())
                                           return badRequest("\"refresh\" debe ser true o false.");
                                       refresh = body["refresh"].get<bool>();
                                   }
                               }
                               if (refresh)
                                   server.revokeRefreshTokens();
                               if (access)
                                   server.revokeAccessTokens();
                               return DevReply::empty(204);
                           });
    server.routeWithBearer("POST", QStringLiteral("/dev/faults"),
                           [&server](const DevRequest &request, const DevUser &) { return armFault(server, request); });
    server.routeWithBearer("DELETE", QStringLiteral("/dev/faults"), [&server](const DevRequest &, const DevUser &) {
        server.faults().clear();
        return DevReply::empty(204);
    });
    // GET /dev/faults/held: how many requests "hold" keeps waiting ({"held": N}).
    server.routeWithBearer("GET", QStringLiteral("/dev/faults/held"), [&server](const DevRequest &, const DevUser &) {
        Json body = Json::object();
        body["held"] = server.heldCount();
        return DevReply::json(200, body);
    });
    // POST /dev/faults/release: the held requests are answered at last, each
    // by its route as its own caller (the bearer it was sent with), in the
    // order they arrived; answers {"held": N} first. A request whose client
    // gave up meanwhile gets nothing.
    server.routeWithBearer("POST", QStringLiteral("/dev/faults/release"),
                           [&server](const DevRequest &, const DevUser &) {
                               Json body = Json::object();
                               body["held"] = server.heldCount();
                               QTimer::singleShot(0, &server, [&server] { server.releaseHeld(); });
                               return DevReply::json(200, body);
                           });
}
