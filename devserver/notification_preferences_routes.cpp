// The signed-in user's notification preferences, kept as sent: an empty reply
// while the user has stored nothing.
#include "dev_routes.h"
#include "dev_server.h"

void registerNotificationPreferencesRoutes(DevServer &server)
{
    const QString path = QStringLiteral("/api/app/notification-preferences");
    server.routeWithBearer("GET", path, [&server](const DevRequest &, const DevUser &user) {
        const std::optional<nlohmann::ordered_json> stored = server.store().notificationPreferences(user.id);
        if (!stored)
            return DevReply::empty(200);
        return DevReply::json(*stored);
    });
    server.routeWithBearer("PUT", path, [&server](const DevRequest &request, const DevUser &user) {
        if (!request.json || !request.json->is_object())
            return DevReply::error(400, QStringLiteral("Faltan las preferencias."));
        server.store().setNotificationPreferences(user.id, *request.json);
        return DevReply::json(*request.json);
    });
}
