// The signed-in user's notification preferences, kept as sent: an empty reply
// while the user has stored nothing.
#include "dev_routes.h"
#include "dev_server.h"

namespace {

// The record's keys with the types the service stores; anything else is
// refused as a real back-end's model binding would.
std::optional<QString> typeProblem(const nlohmann::ordered_json &body)
{
    // An absent key and an explicit null both pass before test is run, so a client may send part
    // of the record or blank out a key. The contains check also has to come first because body is
    // const, where indexing a missing key is undefined.
    auto is = [&body](const char *key, auto test) { return !body.contains(key) || body[key].is_null() || test(body[key]); };
    if (!is("disabledCategories", [](const nlohmann::ordered_json &v) {
            if (!v.is_array())
                return false;
            // Integers and strings may be mixed, and an empty array passes. One item of another
            // type, such as 1.5 or null, refuses the whole list.
            for (const auto &item : v)
                if (!item.is_number_integer() && !item.is_string())
                    return false;
            return true;
        }))
        return QStringLiteral("disabledCategories");
    // The checks stop at the first bad key, so a body with several wrong types gets just one of
    // them named in the reply.
    for (const char *key : {"dndEnabled", "dndAllowSessionReminder", "dndAllowNewRequests"})
        if (!is(key, [](const nlohmann::ordered_json &v) { return v.is_boolean(); }))
            return QString::fromLatin1(key);
    if (!is("dndMode", [](const nlohmann::ordered_json &v) { return v.is_number_integer() || v.is_string(); }))
        return QStringLiteral("dndMode");
    if (!is("customSchedule", [](const nlohmann::ordered_json &v) {
            if (!v.is_array())
                return false;
            for (const auto &day : v) {
                // The order of these tests matters: indexing is valid once the day is known to be
                // an object that has the key.
                if (!day.is_object() || !day.contains("dayOfWeek") || !day["dayOfWeek"].is_number_integer())
                    return false;
                // A day may leave out "ranges", but a null there is refused, unlike a null at the
                // top level. What the array holds is not examined.
                if (day.contains("ranges") && !day["ranges"].is_array())
                    return false;
            }
            return true;
        }))
        return QStringLiteral("customSchedule");
    return std::nullopt;
}

} // namespace

void registerNotificationPreferencesRoutes(DevServer &server)
{
    const QString path = QStringLiteral("/api/app/notification-preferences");
    server.routeWithBearer("GET", path, [&server](const DevRequest &, const DevUser &user) {
        const std::optional<nlohmann::ordered_json> stored = server.store().notificationPreferences(user.id);
        // Having stored nothing differs from having stored {}: the first gives a 200 without a
        // body, the second a JSON object.
        if (!stored)
            return DevReply::empty(200);
        return DevReply::json(*stored);
    });
    server.routeWithBearer("PUT", path, [&server](const DevRequest &request, const DevUser &user) {
        if (!request.json || !request.json->is_object())
            return DevReply::error(400, QStringLiteral("Faltan las preferencias."));
        if (const std::optional<QString> key = typeProblem(*request.json))
            return DevReply::error(400, QStringLiteral("El valor de \"%1\" no tiene el tipo esperado.").arg(*key));
        // The body is handed over whole, without merging it into the earlier record here, and keys
        // that typeProblem does not look at go along with it.
        server.store().setNotificationPreferences(user.id, *request.json);
        return DevReply::json(*request.json);
    });
}
