// The signed-in patient's own appointments, split at the server's "now".
#include "dev_routes.h"
#include "dev_server.h"

#include <QDateTime>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// UTC without a zone designator, as the back-end writes its instants.
std::string utcWithoutZone(qint64 ms)
{
    // The pattern has no fraction, so milliseconds are cut off, not rounded: 59.999 s is written
    // as 59.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

// A professional the store does not know gives an empty terapeutaNombre, so that key is present
// either way; modalidad is left out altogether unless the reservation lists it.
Json item(const DevStore &store, const DevReservation &reservation)
{
    Json out;
    out["inicioUtc"] = utcWithoutZone(reservation.startUtcMs);
    out["finUtc"] = utcWithoutZone(reservation.endUtcMs());
    const auto professional = store.professionalById(reservation.professionalId);
    out["terapeutaNombre"] = professional ? professional->name.toStdString() : std::string();
    out["estado"] = reservation.status;
    if (reservation.listsModality)
        out["modalidad"] = reservation.modality;
    return out;
}

// The end decides the side, not the start. With an appointment from 10:00 to 11:00, a request at
// 10:30 still finds it in "proximas"; at exactly 11:00 it is in "pasadas", since the comparison is
// strict.
DevReply misSesiones(const DevStore &store, const DevUser &user, qint64 nowMs)
{
    QList<DevReservation> upcoming;
    QList<DevReservation> past;
    for (const DevReservation &reservation : store.appointmentsOf(user.id))
        (reservation.endUtcMs() > nowMs ? upcoming : past).append(reservation);
    // Soonest first here and latest first below, so both lists begin with the appointment nearest
    // to now.
    std::sort(upcoming.begin(), upcoming.end(),
              [](const DevReservation &a, const DevReservation &b) { return a.startUtcMs < b.startUtcMs; });
    std::sort(past.begin(), past.end(),
              [](const DevReservation &a, const DevReservation &b) { return a.startUtcMs > b.startUtcMs; });
    Json body;
    // Created before the loop so that a patient without upcoming appointments gets [] and not a
    // missing key.
    body["proximas"] = Json::array();
    for (const DevReservation &reservation : upcoming)
        body["proximas"].push_back(item(store, reservation));
    body["pasadas"] = Json::array();
    for (const DevReservation &reservation : past)
        body["pasadas"].push_back(item(store, reservation));
    return DevReply::json(body);
}

} // namespace

void registerMisSesionRoutes(DevServer &server)
{
    // The clock is read on each request, so an appointment changes lists as the server's time runs
    // on. The handler keeps a reference to the server, which must outlive it.
    server.routeWithBearer("GET", QStringLiteral("/api/app/mis-sesion"), [&server](const DevRequest &, const DevUser &user) {
        return misSesiones(server.store(), user, server.nowUtcMs());
    });
}
