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

// POST /dev/faults {"path", "kind": "status" | "drop" | "delay" | "hold", "status"?, "delayMs"?, "times"?}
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
    } else if (kind == "drop") {
        faults.drop(path, times);
    } else if (kind == "delay") {
        if (!body.contains("delayMs") || !body["delayMs"].is_number_integer() || body["delayMs"].get<int>() < 0)
            return badRequest("Falta \"delayMs\".");
        faults.delay(path, body["delayMs"].get<int>(), times);
    } else if (kind == "hold") {
        faults.hold(path, times);
    } else {
        return badRequest("\"kind\" debe ser status, drop, delay o hold.");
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
    // POST /dev/sesiones-rechazadas: every access and refresh token issued so
    // far stops working, so each signed-in program meets a refused session at
    // its next request (401, then invalid_grant on the refresh).
    server.routeWithBearer("POST", QStringLiteral("/dev/sesiones-rechazadas"),
                           [&server](const DevRequest &, const DevUser &) {
                               // Answered first: the caller's own token goes too.
                               QTimer::singleShot(0, &server, [&server] {
                                   server.tokens().revokeAccessTokens();
                                   server.tokens().revokeRefreshTokens();
                               });
                               return DevReply::empty(204);
                           });
    server.routeWithBearer("POST", QStringLiteral("/dev/faults"),
                           [&server](const DevRequest &request, const DevUser &) { return armFault(server, request); });
    server.routeWithBearer("DELETE", QStringLiteral("/dev/faults"), [&server](const DevRequest &, const DevUser &) {
        server.faults().clear();
        return DevReply::empty(204);
    });
}
