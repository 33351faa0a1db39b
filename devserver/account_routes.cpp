// The signed-in account: its profile, its credit balance and the signed-in
// address of the web pages.
#include "dev_agenda.h"
#include "dev_routes.h"
#include "dev_server.h"

#include <QUuid>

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

// The demo therapist's balance: 7,5 credits left, 42,5 of a 50-credit pack
// used (85 %), and the six latest recorded sessions from today back, stamped
// as the service writes instants (UTC without a zone). Other accounts have
// never bought credits and get an empty record.
DevReply misCreditos(const DevUser &user, qint64 nowUtcMs)
{
    if (user.id != QLatin1String(devdemo::therapistId))
        return DevReply::json(nlohmann::ordered_json::object());
    struct Consumo {
        const char *paciente;
        int diasAtras;
        int minutos;
    };
    static const Consumo kConsumos[] = {
        {"Martín Pereira", 0, 50},   {"Ana Sosa", 1, 48},       {"Federico Giménez", 2, 52},
        {"Carolina Benítez", 4, 50}, {"Florencia Acosta", 6, 45}, {"Gimena Torres", 8, 55},
    };
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    nlohmann::ordered_json consumos = nlohmann::ordered_json::array();
    for (const Consumo &c : kConsumos) {
        const qint64 at = nowUtcMs - c.diasAtras * kDayMs - (c.diasAtras == 0 ? 10LL * 60 * 1000 : 0);
        consumos.push_back(nlohmann::ordered_json{
            {"pacienteNombre", c.paciente},
            {"fecha", devagenda::wireTime(at).toStdString()},
            {"minutos", c.minutos},
            {"creditos", double(c.minutos) / 60.0},
        });
    }
    nlohmann::ordered_json body;
    body["saldo"] = 7.5;
    body["consumidos"] = 42.5;
    body["totalCargado"] = 50.0;
    body["minutosSesion"] = 50;
    body["sesionesPorSemana"] = 4.0;
    body["creditosPorSemana"] = 4.0 * 50.0 / 60.0;
    body["avisoSaldoBajo"] = 6.0;
    body["ultimaCompra"] = nlohmann::ordered_json{{"creditos", 50.0},
                                                  {"fecha", devagenda::wireTime(nowUtcMs - 40 * kDayMs).toStdString()}};
    body["ultimosConsumos"] = consumos;
    body["packDesde"] = nlohmann::ordered_json{{"creditos", 10.0}, {"precio", 1900.0}};
    return DevReply::json(body);
}

// A one-time code on the stand-in's own credits page.
DevReply crearCodigoAccesoWeb(const DevServer &server)
{
    QString base = server.baseUrl().toString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return DevReply::json(nlohmann::ordered_json{{"url", (base + QStringLiteral("web/creditos?code=") + code).toStdString()}});
}

} // namespace

void registerAccountRoutes(DevServer &server)
{
    server.routeWithBearer("GET", QStringLiteral("/api/account/my-profile"),
                           [](const DevRequest &, const DevUser &user) { return myProfile(user); });
    server.routeWithBearer("GET", QStringLiteral("/api/app/creditos/mios"),
                           [&server](const DevRequest &, const DevUser &user) {
                               return misCreditos(user, server.nowUtcMs());
                           });
    server.routeWithBearer("POST", QStringLiteral("/api/app/cuenta/crear-codigo-acceso-web"),
                           [&server](const DevRequest &, const DevUser &) { return crearCodigoAccesoWeb(server); });
}
