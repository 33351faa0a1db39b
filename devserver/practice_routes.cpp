// The directory of professionals, the reservation list of a professional, the
// patients of a practice and the Mercado Pago account link.
#include "dev_agenda.h"
#include "dev_routes.h"
#include "dev_server.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <memory>

using namespace devagenda;

namespace {

// A missing parameter is read as an empty string, which toInt rejects just as it does "abc" or a
// number too large for int. All of them give the fallback, so a bad number in the query is not an
// error.
int queryInt(const DevRequest &request, const QString &key, int fallback)
{
    bool ok = false;
    const int value = request.queryValue(key).value_or(QString()).toInt(&ok);
    return ok ? value : fallback;
}

// ABP's paging: MaxResultCount 10 by default, at most 1000.
std::pair<int, int> paging(const DevRequest &request)
{
    // Out-of-range sizes are pulled to the nearest limit: 5000 becomes 1000 and -3 becomes 0. A
    // size of 0 is valid and gives an empty page that still carries the total.
    const int max = std::clamp(queryInt(request, QStringLiteral("MaxResultCount"), 10), 0, 1000);
    // The skip must not be negative, since page() and pacientes() start indexing their lists from
    // it.
    const int skip = std::max(0, queryInt(request, QStringLiteral("SkipCount"), 0));
    return {max, skip};
}

// Cuts one page out of a finished list. With 25 entries, max 10 and skip 20, it copies indexes 20
// to 24 and reports a totalCount of 25. A skip past the end gives no items with the same total.
Json page(const Json &all, int max, int skip)
{
    Json items = Json::array();
    for (int i = skip; i < int(all.size()) && int(items.size()) < max; ++i)
        items.push_back(all[size_t(i)]);
    // totalCount is the size of the list before the cut, which lets a client work out how many
    // pages there are.
    return Json{{"totalCount", all.size()}, {"items", items}};
}

// Joins the professional's record with the booking settings kept under the same id. The settings
// must be a JSON object, because value() throws on other JSON types.
Json professionalJson(const DevStore &store, const DevProfessional &professional)
{
    const Json settings = store.bookingSettings(professional.id);
    Json body;
    body["id"] = text(professional.id);
    body["localId"] = text(professional.practiceId);
    body["slug"] = text(professional.slug);
    body["name"] = text(professional.name);
    body["displayName"] = text(professional.name);
    // An empty string in the record stands for "not set" and goes out as null, so clients need to
    // test for one form of absence.
    body["userId"] = professional.userId.isEmpty() ? Json(nullptr) : text(professional.userId);
    body["country"] = text(professional.country.isEmpty() ? QStringLiteral("UY") : professional.country);
    body["specialty"] = professional.specialty.isEmpty() ? Json(nullptr) : text(professional.specialty);
    body["timeZoneId"] = text(professional.timeZoneId);
    body["bio"] = nullptr;
    body["photoUrl"] = nullptr;
    body["status"] = 1;
    // Each of these four limits falls back to its own default when the settings lack the key. The
    // fallback goes into the reply and is not written back to the store.
    body["maxFutureReservationsPerConsumer"] = settings.value("maxFutureReservationsPerConsumer", 2);
    body["bookingWindowDays"] = settings.value("bookingWindowDays", 30);
    body["minAdvanceHours"] = settings.value("minAdvanceHours", 24);
    body["cancellationCutoffHours"] = settings.value("cancellationCutoffHours", 24);
    return body;
}

// The list is not narrowed to the caller: every professional in the store is converted before the
// page is cut, which is how page() can report the full total.
DevReply professionals(const DevRequest &request, const DevStore &store)
{
    const auto [max, skip] = paging(request);
    Json all = Json::array();
    for (const DevProfessional &professional : store.professionals())
        all.push_back(professionalJson(store, professional));
    return DevReply::json(page(all, max, skip));
}

// Lists the caller's own reservations: filter first, then sort, then convert and cut the page.
// Cutting any earlier would make both the total and the order wrong.
DevReply reservations(const DevRequest &request, const DevStore &store, const DevUser &user)
{
    const std::optional<DevProfessional> own = store.professionalOfUser(user.id);
    if (!own)
        return DevReply::error(403, QStringLiteral("Tu cuenta no tiene un perfil profesional."));
    const auto [max, skip] = paging(request);
    const auto fromText = request.queryValue(QStringLiteral("DateFrom"));
    const auto toText = request.queryValue(QStringLiteral("DateTo"));
    // When parseInstant gives no value, the bound is simply left out, the same as when the
    // parameter was not sent.
    const auto from = fromText ? parseInstant(*fromText) : std::nullopt;
    const auto to = toText ? parseInstant(*toText) : std::nullopt;
    const std::optional<QString> status = request.queryValue(QStringLiteral("Status"));
    const QString professionalId = request.queryValue(QStringLiteral("ProfessionalId")).value_or(own->id);
    // Asking for another professional's reservations is answered with an empty list and status
    // 200, not with an error.
    if (professionalId != own->id)
        return DevReply::json(Json{{"totalCount", 0}, {"items", Json::array()}});
    QList<DevReservation> found;
    for (const DevReservation &reservation : store.reservations()) {
        if (reservation.professionalId != own->id)
            continue;
        // The status is compared as decimal text, so "1" matches status 1 while "01" or a status
        // name matches nothing. An empty value switches the filter off.
        if (status && !status->isEmpty() && QString::number(reservation.status) != *status)
            continue;
        // The range includes DateFrom and excludes DateTo. A reservation starting exactly at
        // DateTo belongs to the next range, so back-to-back ranges do not show it twice.
        if ((from && reservation.startUtcMs < *from) || (to && reservation.startUtcMs >= *to))
            continue;
        found.append(reservation);
    }
    // Reservations with the same start keep the order in which the store lists them, which keeps
    // page borders steady from one request to the next.
    std::stable_sort(found.begin(), found.end(),
                     [](const DevReservation &a, const DevReservation &b) { return a.startUtcMs < b.startUtcMs; });
    Json all = Json::array();
    for (const DevReservation &reservation : found)
        all.push_back(generalJson(reservation, *own));
    return DevReply::json(page(all, max, skip));
}

// ---- Patients ----------------------------------------------------------------------

// Lower case without accents, for the name search.
QString folded(const QString &text)
{
    // Form D splits an accented letter into its base letter and a combining mark, and the loop
    // then drops the mark. "Muñoz" becomes "munoz", so a search typed without accents matches.
    // Both sides of a comparison have to be folded.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toLower());
    return out;
}

// Builds the full patient reply from the record, the patient's sessions and the reservations. It
// goes through the complete session and reservation lists for each patient, so callers should
// convert just the patients they send.
Json pacienteJson(DevServer &server, const DevPaciente &paciente)
{
    // Read through const lists: iterating the returned copies directly would
    // detach them, copying every session and reservation for each patient.
    const QList<DevSesion> allSesiones = server.sessions().all();
    const QList<DevReservation> reservations = server.store().reservations();
    QList<DevSesion> sesiones;
    // Sessions marked esPrueba are left out here, so they do not show up as the last session,
    // among the recent ones or in the milestones.
    for (const DevSesion &sesion : allSesiones)
        if (sesion.pacienteId == paciente.id && !sesion.esPrueba)
            sesiones.append(sesion);
    // Newest first, by the start time or, for a session without one, by its creation time. The
    // recent list and the last session below both rely on this order.
    std::sort(sesiones.begin(), sesiones.end(), [](const DevSesion &a, const DevSesion &b) {
        return a.iniciadaMs.value_or(a.creadaMs) > b.iniciadaMs.value_or(b.creadaMs);
    });
    // Zero means that no confirmed reservation has been found yet. The loop keeps the smallest
    // start rather than the first one met, so the order of the store's list does not matter.
    qint64 firstStart = 0;
    for (const DevReservation &reservation : reservations)
        if (reservation.pacienteId == paciente.id && reservation.isConfirmed()
            && (firstStart == 0 || reservation.startUtcMs < firstStart))
            firstStart = reservation.startUtcMs;
    // Every session held counts, those before the patient was registered
    // too, so the next one is one more: the number its appointment carries.
    const int held = server.store().sessionsHeld(paciente);
    Json recientes = Json::array();
    // mid() returns fewer than five when there are fewer, so a patient without sessions gets an
    // empty array.
    for (const DevSesion &sesion : sesiones.mid(0, 5))
        recientes.push_back(Json{{"id", text(sesion.id)},
                                 {"numero", sesion.numeroSesion.value_or(0)},
                                 {"cuando", text(wireTime(sesion.iniciadaMs.value_or(sesion.creadaMs)))},
                                 {"resumen", optionalText(sesion.resumen)}});
    // This points into sesiones, so the list must not be changed or reordered while the body is
    // still being built.
    const DevSesion *last = sesiones.isEmpty() ? nullptr : &sesiones.first();
    Json hitos = Json::array();
    if (last)
        for (const QString &hito : last->hitos)
            hitos.push_back(text(hito));
    Json body;
    body["id"] = text(paciente.id);
    body["nombre"] = text(paciente.nombre);
    body["apellido"] = text(paciente.apellido);
    body["nombreCompleto"] = text(paciente.nombreCompleto());
    body["telefono"] = optionalText(paciente.telefono);
    body["email"] = optionalText(paciente.email);
    // The 50 minutes and the price of 2500 are filled in for the reply alone. The record keeps its
    // empty value, so changing these numbers changes what existing patients without their own
    // values show.
    body["duracionSesionMinutos"] = paciente.duracionSesionMinutos.value_or(50);
    body["precioSesion"] = paciente.precioSesion.value_or(2500.0);
    body["whatsAppRecordatoriosOptOut"] = paciente.whatsAppRecordatoriosOptOut;
    body["estiloNota"] = paciente.estiloNota;
    body["plantillaNotaId"] = optionalText(paciente.plantillaNotaId);
    body["plantillaNombre"] = optionalText(paciente.plantillaNombre);
    body["marcoTerapeuticoId"] = optionalText(paciente.marcoTerapeuticoId);
    body["marcoNombre"] = optionalText(paciente.marcoNombre);
    body["enfoqueTerapeutico"] = paciente.enfoqueTerapeutico ? Json(*paciente.enfoqueTerapeutico) : Json(nullptr);
    body["ultimaSesionId"] = last ? text(last->id) : Json(nullptr);
    body["ultimaSesionEn"] = last ? text(wireTime(last->iniciadaMs.value_or(last->creadaMs))) : Json(nullptr);
    body["resumenUltimaSesion"] = last ? optionalText(last->resumen) : Json(nullptr);
    body["hitosUltimaSesion"] = hitos;
    // Therapy began with the first appointment, or earlier when the therapist
    // says so (sessions held before the patient was registered).
    QString desde =
        firstStart ? QDateTime::fromMSecsSinceEpoch(firstStart, QTimeZone::utc()).date().toString(Qt::ISODate) : QString();
    // ISO dates sort as text in date order, and left(10) cuts off a time part so that dates of
    // equal length are compared. With a first appointment on 2024-05-10, a stated 2023-03-01 wins
    // and a stated 2024-06-01 is ignored. With no confirmed appointment the stated date is used as
    // it is.
    if (paciente.enTerapiaDesde && !paciente.enTerapiaDesde->isEmpty()
        && (desde.isEmpty() || paciente.enTerapiaDesde->left(10) < desde))
        desde = *paciente.enTerapiaDesde;
    body["enTerapiaDesde"] = desde.isEmpty() ? Json(nullptr) : text(desde);
    body["cantidadSesiones"] = held;
    // A last session without a number gives null here, whereas the same session in the recent list
    // above carries 0.
    body["ultimaSesionNumero"] = last && last->numeroSesion ? Json(*last->numeroSesion) : Json(nullptr);
    body["sesionesRecientes"] = recientes;
    body["sesionesPrevias"] = paciente.sesionesPrevias;
    body["modalidadHabitual"] = paciente.modalidadHabitual;
    body["notaGeneral"] = optionalText(paciente.notaGeneral);
    // This timestamp is a plain number in which 0 means that the note was never written. The
    // consent time below is an optional instead, so it is tested and read differently.
    body["notaGeneralActualizadaEn"] =
        paciente.notaGeneralActualizadaMs ? text(wireTime(paciente.notaGeneralActualizadaMs)) : Json(nullptr);
    body["consentimientoNotas"] = paciente.consentimientoNotas;
    body["consentimientoNotasEn"] =
        paciente.consentimientoNotasEnMs ? text(wireTime(*paciente.consentimientoNotasEnMs)) : Json(nullptr);
    body["proximaSesionNumero"] = held + 1;
    body["tieneCuenta"] = paciente.userId.has_value();
    return body;
}

// Filters and sorts the caller's patients as records and turns them into JSON last, because
// pacienteJson is the costly step.
DevReply pacientes(const DevRequest &request, DevServer &server, const DevUser &user)
{
    const std::optional<DevProfessional> own = server.store().professionalOfUser(user.id);
    if (!own)
        return DevReply::error(403, QStringLiteral("Tu cuenta no tiene un perfil profesional."));
    const auto [max, skip] = paging(request);
    // The filter is trimmed and folded like the names, and it may match anywhere in the full name:
    // "ana" finds "Mariana". A filter of spaces becomes empty and keeps everyone.
    const QString filter = folded(request.queryValue(QStringLiteral("Filter")).value_or(QString()).trimmed());
    QList<DevPaciente> found;
    for (const DevPaciente &paciente : server.store().pacientesOf(own->id)) {
        if (!filter.isEmpty() && !folded(paciente.nombreCompleto()).contains(filter))
            continue;
        found.append(paciente);
    }
    // Sorting on the folded names places "Álvarez" as if it were written "alvarez". Patients whose
    // names compare equal keep the store's order.
    std::stable_sort(found.begin(), found.end(), [](const DevPaciente &a, const DevPaciente &b) {
        return QString::localeAwareCompare(folded(a.nombreCompleto()), folded(b.nombreCompleto())) < 0;
    });
    // Only the page's patients are written out.
    Json items = Json::array();
    for (int i = skip; i < int(found.size()) && int(items.size()) < max; ++i)
        items.push_back(pacienteJson(server, found.at(i)));
    // The total counts the patients that passed the filter, not those on this page nor all those
    // of the professional.
    return DevReply::json(Json{{"totalCount", found.size()}, {"items", items}});
}

// Finds the patient named in the path and checks that it belongs to the caller. A caller without a
// profile, an unknown id and another professional's patient all give the same empty result, which
// the callers answer with one 404, so the reply does not tell these cases apart.
std::optional<DevPaciente> ownPaciente(const DevRequest &request, DevServer &server, const DevUser &user)
{
    const std::optional<DevProfessional> own = server.store().professionalOfUser(user.id);
    const std::optional<DevPaciente> found = server.store().pacienteById(request.pathParams.value(QStringLiteral("id")));
    if (!own || !found || found->professionalId != own->id)
        return std::nullopt;
    return found;
}

DevReply paciente(const DevRequest &request, DevServer &server, const DevUser &user)
{
    const std::optional<DevPaciente> found = ownPaciente(request, server, user);
    if (!found)
        return DevReply::error(404, QStringLiteral("No encontramos ese paciente."));
    return DevReply::json(pacienteJson(server, *found));
}

// Absent, null and wrongly typed values all come back as nullopt. A caller that has to treat null
// differently from absent must test contains() itself, as applyPacienteBody does for the phone and
// the email.
std::optional<QString> bodyText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// A number written with a decimal point is refused even when it is whole: 50 is taken, 50.0 counts
// as absent.
std::optional<int> bodyInt(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int>();
}

// Nothing but a JSON true counts. The string "true", the number 1 and null all read as false.
bool bodyFlag(const Json &body, const char *key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

// Only the keys present change; the clearing flags drop the patient's own
// template (the standard style applies) or own framework and approach (the
// profile's default applies). An own template or framework takes the name the
// therapist's lists give it.
void applyPacienteBody(DevServer &server, const DevUser &user, DevPaciente &paciente, const Json &body)
{
    // Read once, so that a consent and a note sent in the same body get the same timestamp.
    const qint64 nowUtcMs = server.nowUtcMs();
    if (auto v = bodyText(body, "nombre"))
        paciente.nombre = *v;
    if (auto v = bodyText(body, "apellido"))
        paciente.apellido = *v;
    // The contains() test makes null meaningful: {"telefono": null} clears the number, while a
    // body without the key leaves it alone. The name fields above have no such way to be cleared.
    if (body.contains("telefono"))
        paciente.telefono = bodyText(body, "telefono");
    if (body.contains("email"))
        paciente.email = bodyText(body, "email");
    if (auto v = bodyInt(body, "duracionSesionMinutos"))
        paciente.duracionSesionMinutos = *v;
    // is_number() takes whole and decimal prices alike, so 2500 and 2500.5 are both stored as a
    // double.
    if (body.contains("precioSesion") && body["precioSesion"].is_number())
        paciente.precioSesion = body["precioSesion"].get<double>();
    if (body.contains("whatsAppRecordatoriosOptOut") && body["whatsAppRecordatoriosOptOut"].is_boolean())
        paciente.whatsAppRecordatoriosOptOut = body["whatsAppRecordatoriosOptOut"].get<bool>();
    if (auto v = bodyInt(body, "estiloNota"))
        paciente.estiloNota = *v;
    if (auto v = bodyInt(body, "modalidadHabitual"))
        paciente.modalidadHabitual = *v;
    // A negative count is raised to 0 rather than refused.
    if (auto v = bodyInt(body, "sesionesPrevias"))
        paciente.sesionesPrevias = std::max(0, *v);
    if (auto v = bodyText(body, "enTerapiaDesde"))
        paciente.enTerapiaDesde = *v;
    // The clearing flag wins when the same body also carries a plantillaNotaId, which is then
    // ignored.
    if (bodyFlag(body, "limpiarPlantilla")) {
        paciente.plantillaNotaId.reset();
        paciente.plantillaNombre.reset();
    } else if (auto v = bodyText(body, "plantillaNotaId")) {
        paciente.plantillaNotaId = *v;
        // The name is saved beside the id, and pacienteJson sends that saved text without looking
        // it up again. An id for which no name is found is still kept, under a generic label.
        paciente.plantillaNombre =
            devOwnTemplateName(server, user.id, *v).value_or(QStringLiteral("Plantilla propia"));
    }
    // One flag clears the framework and the approach together. Without it the two keys are handled
    // separately, so a body may set one, both or neither.
    if (bodyFlag(body, "limpiarEnfoque")) {
        paciente.marcoTerapeuticoId.reset();
        paciente.marcoNombre.reset();
        paciente.enfoqueTerapeutico.reset();
    } else {
        if (auto v = bodyText(body, "marcoTerapeuticoId")) {
            paciente.marcoTerapeuticoId = *v;
            paciente.marcoNombre = devOwnFrameworkName(server, user.id, *v).value_or(QStringLiteral("Marco propio"));
        }
        if (auto v = bodyInt(body, "enfoqueTerapeutico"))
            paciente.enfoqueTerapeutico = *v;
    }
    // Consent can be given here but not taken back: a false has no effect. Sending true again
    // moves the consent time forward.
    if (bodyFlag(body, "consentimientoNotas")) {
        paciente.consentimientoNotas = true;
        paciente.consentimientoNotasEnMs = nowUtcMs;
    }
    // The general note: an empty text or null removes it.
    if (body.contains("notaGeneral")) {
        const QString nota = body["notaGeneral"].is_string()
                                 ? QString::fromStdString(body["notaGeneral"].get<std::string>())
                                 : QString();
        paciente.notaGeneral = nota.isEmpty() ? std::nullopt : std::optional<QString>(nota);
        // Removing the note also updates this time, so a patient can have a null note together
        // with the moment it was removed.
        paciente.notaGeneralActualizadaMs = nowUtcMs;
    }
}

// Works on a copy of the record: the body is applied, the result is checked and then the store is
// updated. Each error return comes before that last step, so a refused request leaves the stored
// patient as it was.
DevReply updatePaciente(const DevRequest &request, DevServer &server, const DevUser &user)
{
    std::optional<DevPaciente> found = ownPaciente(request, server, user);
    if (!found)
        return DevReply::error(404, QStringLiteral("No encontramos ese paciente."));
    if (!request.json || !request.json->is_object())
        return DevReply::error(400, QStringLiteral("Faltan los datos del paciente."));
    // This has to be checked before the body is applied, because applyPacienteBody takes a value
    // that is not text as a request to remove the note. Without it, {"notaGeneral": 5} would
    // delete the note instead of giving a 400.
    if (request.json->contains("notaGeneral") && !(*request.json)["notaGeneral"].is_string()
        && !(*request.json)["notaGeneral"].is_null())
        return DevReply::error(400, QStringLiteral("notaGeneral debe ser un texto."));
    applyPacienteBody(server, user, *found, *request.json);
    // The merged record is tested, not the body. A body without "nombre" passes when the stored
    // name is filled, and one that sends only spaces is refused.
    if (found->nombre.trimmed().isEmpty())
        return DevReply::error(400, QStringLiteral("El nombre del paciente es obligatorio."));
    server.store().updatePaciente(*found);
    return DevReply::json(pacienteJson(server, *found));
}

// Runs the same body handling as an update, but on a blank record, so "nombre" has to be in the
// body for the check further down to pass.
DevReply createPaciente(const DevRequest &request, DevServer &server, const DevUser &user)
{
    const std::optional<DevProfessional> own = server.store().professionalOfUser(user.id);
    if (!own)
        return DevReply::error(403, QStringLiteral("Tu cuenta no tiene un perfil profesional."));
    if (!request.json || !request.json->is_object())
        return DevReply::error(400, QStringLiteral("Faltan los datos del paciente."));
    DevPaciente paciente;
    // The owner comes from the signed-in user. applyPacienteBody reads no professional id, so the
    // body cannot place the patient under someone else.
    paciente.professionalId = own->id;
    // Set before the body is applied, so that a consent sent with the new patient is not
    // overwritten.
    paciente.consentimientoNotas = false;
    applyPacienteBody(server, user, paciente, *request.json);
    if (paciente.nombre.trimmed().isEmpty())
        return DevReply::error(400, QStringLiteral("El nombre del paciente es obligatorio."));
    // The record is replaced by what the store returns, since no id is set in this method and the
    // reply needs the stored one.
    paciente = server.store().addPaciente(paciente);
    return DevReply::json(pacienteJson(server, paciente));
}

// ---- Mercado Pago link ------------------------------------------------------------------

std::optional<DevProfessional> linkOwner(const DevStore &store, const DevUser &user, const DevRequest &request,
                                         const QString &requested)
{
    // Decides whose payment link a request acts on. The result is either the caller's own profile
    // or nothing; a requested id can confirm that choice but cannot change it.
    const std::optional<DevProfessional> own = store.professionalOfUser(user.id);
    if (!own)
        return std::nullopt;
    // An empty id means that none was named and stands for the caller's own account. Any other id
    // that differs is turned down, which the routes report as 403.
    if (!requested.isEmpty() && requested != own->id)
        return std::nullopt;
    Q_UNUSED(request);
    return own;
}

// The query parameter wins over the body. When neither names a professional the result is empty,
// which linkOwner reads as the caller's own. A professionalId in the body that is not a string is
// treated as not sent.
QString requestedProfessional(const DevRequest &request)
{
    if (const auto query = request.queryValue(QStringLiteral("professionalId")))
        return *query;
    if (request.json && request.json->is_object() && request.json->contains("professionalId")
        && (*request.json)["professionalId"].is_string())
        return QString::fromStdString((*request.json)["professionalId"].get<std::string>());
    return {};
}

} // namespace


// The handlers keep a reference to server, so it must outlive them. The patient and payment routes
// pass the signed-in user on, and the functions above work out from it which records may be
// touched.
void registerPracticeRoutes(DevServer &server)
{
    server.routeWithBearer("GET", QStringLiteral("/api/app/professional"),
                           [&server](const DevRequest &request, const DevUser &) {
                               return professionals(request, server.store());
                           });
    server.routeWithBearer("GET", QStringLiteral("/api/app/reservation"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return reservations(request, server.store(), user);
                           });
    server.routeWithBearer("GET", QStringLiteral("/api/app/pacientes"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return pacientes(request, server, user);
                           });
    // The {id} name has to stay as it is, because ownPaciente looks the value up in pathParams
    // under "id".
    server.routeWithBearer("GET", QStringLiteral("/api/app/pacientes/{id}"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return paciente(request, server, user);
                           });
    server.routeWithBearer("PUT", QStringLiteral("/api/app/pacientes/{id}"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return updatePaciente(request, server, user);
                           });
    server.routeWithBearer("POST", QStringLiteral("/api/app/pacientes"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return createPaciente(request, server, user);
                           });

    server.routeWithBearer("GET", QStringLiteral("/api/mp/link"), [&server](const DevRequest &request, const DevUser &user) {
        const auto owner = linkOwner(server.store(), user, request, requestedProfessional(request));
        if (!owner)
            return DevReply::error(403, QStringLiteral("No podés ver la cuenta de otro profesional."));
        return DevReply::json(server.store().mpLink(owner->id));
    });
    // Started links wait for the therapist to open the authorization page:
    // the page's one-time state names the professional whose account it links.
    auto pendingStates = std::make_shared<QHash<QString, QString>>();
    // The map is held by a shared pointer that this handler and the authorization page both copy,
    // so it lives on after this function returns. It exists in memory alone: links started before
    // a restart can no longer be completed.
    server.routeWithBearer("POST", QStringLiteral("/api/mp/link/start"),
                           [&server, pendingStates](const DevRequest &request, const DevUser &user) {
                               const auto owner = linkOwner(server.store(), user, request, requestedProfessional(request));
                               if (!owner)
                                   return DevReply::error(403, QStringLiteral("No podés vincular la cuenta de otro profesional."));
                               // Without braces the UUID is just hex digits and hyphens, so it can
                               // go into the query string without escaping.
                               const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces);
                               // Starting again does not cancel an earlier attempt. Each state
                               // stays valid until its page is opened.
                               pendingStates->insert(state, owner->id);
                               // The path is appended without a leading slash, so the base URL has
                               // to end in one.
                               const QString url = server.baseUrl().toString() + QStringLiteral("dev/mp/authorize?state=")
                                                   + state;
                               return DevReply::json(Json{{"authorizationUrl", text(url)}});
                           });
    server.routeWithBearer("DELETE", QStringLiteral("/api/mp/link"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               const auto owner = linkOwner(server.store(), user, request, requestedProfessional(request));
                               if (!owner)
                                   return DevReply::error(403, QStringLiteral("No podés desvincular la cuenta de otro profesional."));
                               // An account that collects for the whole practice must first be
                               // switched back through the collection-mode route. A link without
                               // this key counts as not being a business account.
                               if (server.store().mpLink(owner->id).value("isBusinessAccount", false))
                                   return DevReply::error(409, QStringLiteral("La cuenta cobra para todo el consultorio: "
                                                                              "desactivá ese cobro antes de desconectarla."));
                               server.store().setMpLink(owner->id, server.store().mpLink(QString()));
                               return DevReply::empty(204);
                           });
    server.routeWithBearer("PUT", QStringLiteral("/api/mp/link/collection-mode"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               // The empty id means that this route ignores any professionalId
                               // sent along and works on the caller's own link.
                               const auto owner = linkOwner(server.store(), user, request, QString());
                               if (!owner)
                                   return DevReply::error(403, QStringLiteral("Tu cuenta no tiene un perfil profesional."));
                               Json link = server.store().mpLink(owner->id);
                               // The permission is read from the stored link, where opening the
                               // authorization page sets it to true. It is tested before the body,
                               // so a caller without it gets a 403 even when the body is
                               // malformed.
                               if (!link.value("canChangeCollectionMode", false))
                                   return DevReply::error(403, QStringLiteral("No podés cambiar cómo cobra el consultorio."));
                               if (!request.json || !request.json->is_object() || !request.json->contains("useBusinessAccount")
                                   || !(*request.json)["useBusinessAccount"].is_boolean())
                                   return DevReply::error(400, QStringLiteral("Falta \"useBusinessAccount\"."));
                               const bool business = (*request.json)["useBusinessAccount"].get<bool>();
                               // These two keys express the same choice and must change together:
                               // the unlink route looks at the first, while clients are sent both.
                               link["isBusinessAccount"] = business;
                               link["collectionMode"] = business ? "business" : "professional";
                               server.store().setMpLink(owner->id, link);
                               return DevReply::json(link);
                           });
    // The platform's authorization page as the browser sees it: opening it
    // authorizes at once, and the link is active for 180 days.
    server.route("GET", QStringLiteral("/dev/mp/authorize"), [&server, pendingStates](const DevRequest &request) {
        // This route asks for no bearer token, as a browser opening the page sends none. The state
        // alone tells which professional is being linked.
        const QString state = request.queryValue(QStringLiteral("state")).value_or(QString());
        if (!pendingStates->contains(state))
            return DevReply::text(410, QByteArray("<!doctype html><meta charset=\"utf-8\"><title>Mercado Pago</title>"
                                                  "<p>Enlace vencido. Volvé a Halvora y empezá de nuevo.</p>"),
                                  "text/html; charset=utf-8");
        // take() also removes the state, so reloading the page gives the 410 above. The contains()
        // test has to come first, because take() returns an empty id for an unknown state.
        const QString professionalId = pendingStates->take(state);
        const qint64 now = server.nowUtcMs();
        // Starts from the stored link, so keys that are not set below, such as collectionMode,
        // keep their values.
        Json link = server.store().mpLink(professionalId);
        link["isLinked"] = true;
        link["status"] = "Active";
        link["mpUserId"] = "MP-" + professionalId.left(8).toStdString();
        // 180 days are 15,552,000,000 milliseconds, more than a 32-bit int can hold, hence the LL
        // suffix on the first factor.
        link["accessExpiresAt"] = text(wireTime(now + 180LL * 86'400'000));
        link["revokedAt"] = nullptr;
        link["canChangeCollectionMode"] = true;
        link["collectorProfessionalId"] = text(professionalId);
        server.store().setMpLink(professionalId, link);
        return DevReply::text(200, QByteArray("<!doctype html><meta charset=\"utf-8\"><title>Mercado Pago</title>"
                                              "<p>Cuenta vinculada. Ya podés volver a Halvora.</p>"),
                              "text/html; charset=utf-8");
    });
    // Test control: the caller's link takes the given keys.
    server.routeWithBearer("POST", QStringLiteral("/dev/mp/state"), [&server](const DevRequest &request, const DevUser &user) {
        const auto owner = server.store().professionalOfUser(user.id);
        if (!owner)
            return DevReply::error(403, QStringLiteral("Tu cuenta no tiene un perfil profesional."));
        if (!request.json || !request.json->is_object())
            return DevReply::error(400, QStringLiteral("Se esperaba un objeto JSON."));
        Json link = server.store().mpLink(owner->id);
        // A merge of the top level: each key sent replaces the stored value whole, nested objects
        // included, and the others stay. A null is stored as null and does not remove the key.
        // Names and types are not checked, so a test can set up any state it needs.
        for (auto it = request.json->begin(); it != request.json->end(); ++it)
            link[it.key()] = it.value();
        server.store().setMpLink(owner->id, link);
        return DevReply::json(link);
    });
}
