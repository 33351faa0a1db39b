// The signed-in account: its profile.
#include "dev_routes.h"
#include "dev_server.h"

namespace {

nlohmann::ordered_json textOrNull(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    return text.toStdString();
}

DevReply myProfile(const DevUser &user)
{
    nlohmann::ordered_json body;
    body["userName"] = user.userName.toStdString();
    body["email"] = user.email.toStdString();
    body["name"] = textOrNull(user.name);
    body["surname"] = textOrNull(user.surname);
    body["phoneNumber"] = textOrNull(user.phoneNumber);
    body["isExternal"] = false;
    body["hasPassword"] = !user.password.isEmpty();
    body["extraProperties"] = nlohmann::ordered_json::object();
    return DevReply::json(body);
}

} // namespace

void registerAccountRoutes(DevServer &server)
{
    server.routeWithBearer("GET", QStringLiteral("/api/account/my-profile"),
                           [](const DevRequest &, const DevUser &user) { return myProfile(user); });
}
