// Push devices of the signed-in user: "registrar" keeps a token (the latest
// platform with it), "eliminar" forgets it. The desktop program never calls
// them; the tests of the push service's state machine do.
#include "dev_routes.h"
#include "dev_server.h"

#include <QHash>

#include <memory>

// The three routes share one table in memory. Each handler holds a shared pointer to it, so it
// outlives this function and lasts as long as the handlers do; nothing is written to disk.
void registerPushDeviceRoutes(DevServer &server)
{
    // userId → token → platform.
    auto devices = std::make_shared<QHash<QString, QHash<QString, QString>>>();
    // A missing body, one that is not an object, and a token that is absent, empty or not a string
    // all give nullopt, which both POST routes answer with 400.
    auto tokenOf = [](const DevRequest &request) -> std::optional<QString> {
        if (!request.json || !request.json->is_object() || !request.json->contains("token")
            || !(*request.json)["token"].is_string())
            return std::nullopt;
        const QString token = QString::fromStdString((*request.json)["token"].get<std::string>());
        if (token.isEmpty())
            return std::nullopt;
        return token;
    };
    server.routeWithBearer("POST", QStringLiteral("/api/app/dispositivo-push/registrar"),
                           [devices, tokenOf](const DevRequest &request, const DevUser &user) {
                               const std::optional<QString> token = tokenOf(request);
                               if (!token)
                                   return DevReply::error(400, QStringLiteral("Falta el token del dispositivo."));
                               // The body needs no further test: tokenOf returned a value, so it
                               // exists and is an object.
                               const nlohmann::ordered_json &body = *request.json;
                               // The platform is optional and falls back to an empty string. The
                               // insert below replaces the entry of a known token, so registering
                               // again without a platform clears the earlier one.
                               const QString platform = body.contains("plataforma") && body["plataforma"].is_string()
                                                            ? QString::fromStdString(body["plataforma"].get<std::string>())
                                                            : QString();
                               (*devices)[user.id].insert(*token, platform);
                               return DevReply::empty(204);
                           });
    server.routeWithBearer("POST", QStringLiteral("/api/app/dispositivo-push/eliminar"),
                           [devices, tokenOf](const DevRequest &request, const DevUser &user) {
                               // Forgetting a token that was never registered also answers 204, so
                               // the call can be repeated. Tokens sit under their user, so the
                               // same token registered by another user is not touched.
                               const std::optional<QString> token = tokenOf(request);
                               if (!token)
                                   return DevReply::error(400, QStringLiteral("Falta el token del dispositivo."));
                               (*devices)[user.id].remove(*token);
                               return DevReply::empty(204);
                           });
    // Test view: the caller's registered tokens, in no particular order.
    server.routeWithBearer("GET", QStringLiteral("/dev/dispositivos-push"),
                           [devices](const DevRequest &, const DevUser &user) {
                               nlohmann::ordered_json tokens = nlohmann::ordered_json::array();
                               // value() gives an empty table for an unknown user without adding
                               // an entry, and the reply is then an empty array. The loop runs
                               // over this local copy.
                               const QHash<QString, QString> mine = devices->value(user.id);
                               for (auto it = mine.cbegin(); it != mine.cend(); ++it)
                                   tokens.push_back({{"token", it.key().toStdString()},
                                                     {"plataforma", it.value().toStdString()}});
                               return DevReply::json(tokens);
                           });
}
