// Recorded sessions and their clinical notes: "/api/app/sesiones" and
// "/api/app/nota-clinica/". A therapist only ever sees their own sessions;
// anyone else's answers 404 as if it did not exist.
#include "dev_multipart.h"
#include "dev_patient_notes.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "dev_store.h"
#include "notes_hub.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

DevReply sesionNoEncontrada()
{
    // Used both for an unknown session and for another therapist's, so the two replies are
    // identical.
    return DevReply::error(404, QStringLiteral("No se encontró la sesión."));
}

DevReply notaNoEncontrada()
{
    // Also a 404, but with its own message: the session exists and is the caller's, and only the
    // note is missing.
    return DevReply::error(404, QStringLiteral("La sesión todavía no tiene nota."));
}

DevSesion *ownSesion(DevServer &server, const DevRequest &request, const DevUser &user, const char *param = "id")
{
    // The result points at the stored session, so handlers change it in place and there is no save
    // step. The note routes pass "sesionId", because their path names the parameter that way; a
    // wrong name would look up an empty id.
    DevSesion *sesion = server.sessions().find(request.pathParams.value(QString::fromLatin1(param)));
    return sesion && sesion->terapeutaId == user.id ? sesion : nullptr;
}

std::optional<QString> textOf(const Json &object, const char *key)
{
    // Only a missing key or another type gives nullopt. An empty string that was sent is a value,
    // and callers that test for presence accept it.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return std::nullopt;
    return QString::fromStdString(object[key].get<std::string>());
}

std::optional<int> intOf(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number())
        return std::nullopt;
    // Reading as double accepts whole and fractional numbers alike, and the cast cuts towards
    // zero: 3.9 becomes 3.
    return int(object[key].get<double>());
}

std::optional<qint64> instantOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Text without an offset or "Z" is read by Qt as local time of the machine. Unreadable text
    // gives nullopt, so in listSesiones a malformed bound acts as if it had not been sent.
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

// ---- Sessions ---------------------------------------------------------------------

DevReply listSesiones(DevServer &server, const DevRequest &request, const DevUser &user)
{
    // Without the parameter the page holds 10 sessions. Text that is not a number becomes 0, which
    // gives an empty page but still the full count.
    const int max = request.queryValue(QStringLiteral("MaxResultCount")).value_or(QStringLiteral("10")).toInt();
    const std::optional<QString> pacienteId = request.queryValue(QStringLiteral("PacienteId"));
    const std::optional<qint64> desde = instantOf(request.queryValue(QStringLiteral("Desde")));
    // The end of a range is exclusive.
    const std::optional<qint64> hasta = instantOf(request.queryValue(QStringLiteral("Hasta")));
    QList<const DevSesion *> found;
    for (const DevSesion &sesion : server.sessions().all()) {
        // Both sides of the patient comparison are optional, so a session without a patient never
        // matches a given PacienteId.
        if (sesion.terapeutaId != user.id || (pacienteId && sesion.pacienteId != pacienteId))
            continue;
        // A session whose recording has not started is placed by its creation time. The sort below
        // uses the same rule, so filter and order agree.
        const qint64 at = sesion.iniciadaMs.value_or(sesion.creadaMs);
        // From 10:00 to 11:00 keeps a session at 10:00 and leaves out one at 11:00, so adjoining
        // ranges never show a session twice.
        if ((desde && at < *desde) || (hasta && at >= *hasta))
            continue;
        found.append(&sesion);
    }
    // Newest first: the patient record shows them in this order, the first on
    // top as the current session and the oldest folded away.
    std::stable_sort(found.begin(), found.end(), [](const DevSesion *a, const DevSesion *b) {
        return a->iniciadaMs.value_or(a->creadaMs) > b->iniciadaMs.value_or(b->creadaMs);
    });
    Json items = Json::array();
    // Counted before the page is cut: 25 matches with a maximum of 10 give totalCount 25 and 10
    // items.
    const int total = int(found.size());
    for (const DevSesion *sesion : found) {
        if (int(items.size()) >= max)
            break;
        items.push_back(DevSessions::sesionJson(*sesion));
    }
    Json page = Json::object();
    page["totalCount"] = total;
    page["items"] = items;
    return DevReply::json(page);
}

DevReply createSesion(DevServer &server, const DevRequest &request, const DevUser &user)
{
    // The order of the tests matters, since the body may be dereferenced only once it is known to
    // exist. The later *textOf for the name relies on this check as well.
    if (!request.json || !request.json->is_object() || !textOf(*request.json, "pacienteNombre"))
        return DevReply::error(400, QStringLiteral("Your request is not valid!"),
                               QStringLiteral("The pacienteNombre field is required."));
    const Json &body = *request.json;
    DevSesion sesion;
    sesion.terapeutaId = user.id;
    sesion.reservationId = textOf(body, "reservationId");
    sesion.pacienteId = textOf(body, "pacienteId");
    sesion.pacienteNombre = *textOf(body, "pacienteNombre");
    // Only a real JSON true sets the flag. An absent key, null or the text "true" all leave it
    // false instead of failing.
    sesion.esPrueba = body.contains("esPrueba") && body["esPrueba"].is_boolean() && body["esPrueba"].get<bool>();
    sesion.esArchivo = body.contains("esArchivo") && body["esArchivo"].is_boolean() && body["esArchivo"].get<bool>();
    sesion.creadaMs = server.nowUtcMs();
    // A session recorded from an appointment belongs to the appointment's
    // patient, also when the client sends only the reservation.
    if (!sesion.pacienteId && sesion.reservationId) {
        const std::optional<DevReservation> reservation = server.store().reservationById(*sesion.reservationId);
        // An appointment without a patient leaves the session without one too, and the numbering
        // below is then skipped.
        if (reservation && !reservation->pacienteId.isEmpty())
            sesion.pacienteId = reservation->pacienteId;
    }
    // The local session is moved from here and must not be used afterwards. Only the id is kept,
    // and the session is looked up again by it.
    const QString id = server.sessions().add(std::move(sesion)).id;
    // It takes its place among the patient's sessions: its appointment's
    // number, or the next one; later appointments move up behind it.
    if (const DevSesion *added = server.sessions().find(id); added && added->pacienteId)
        server.store().numberSessions(*added->pacienteId);
    // Looked up after the numbering, so the reply shows the session as it stands at the end.
    return DevReply::json(DevSessions::sesionJson(*server.sessions().find(id)));
}

DevReply subirTramo(DevServer &server, const DevRequest &request, const DevUser &user)
{
    DevSesion *sesion = ownSesion(server, request, user);
    if (!sesion)
        return sesionNoEncontrada();
    // The flag is needed because toInt returns 0 on failure, and 0 is a valid index.
    bool isNumber = false;
    const int indice = request.pathParams.value(QStringLiteral("indice")).toInt(&isNumber);
    const std::optional<QList<DevMultipartPart>> parts = parseMultipart(request);
    if (!isNumber || indice < 0 || !parts)
        return DevReply::error(400, QStringLiteral("Your request is not valid!"));

    DevTramo tramo;
    tramo.indice = indice;
    // Optional, so that a request with no audio part can be told from one whose audio part is
    // empty.
    std::optional<QByteArray> audio;
    QByteArray sha;
    // Parts may come in any order and unknown names are ignored. If a name is repeated, the last
    // one wins.
    for (const DevMultipartPart &part : *parts) {
        if (part.name == u"audio") {
            audio = part.data;
            tramo.fileName = part.fileName;
        } else if (part.name == u"audioInicioMs") {
            tramo.audioInicioMs = part.data.toLongLong();
        } else if (part.name == u"audioFinMs") {
            tramo.audioFinMs = part.data.toLongLong();
        } else if (part.name == u"tieneVoz") {
            // Only the exact bytes "true" count; "True" or "1" leave it false.
            tramo.tieneVoz = part.data == "true";
        } else if (part.name == u"sha256") {
            sha = part.data;
        } else if (part.name == u"tramoSegundos") {
            tramo.tramoSegundos = part.data.toInt();
        }
    }
    if (!audio)
        return DevReply::error(400, QStringLiteral("Falta el audio del tramo."));
    // The hash is computed from the bytes that arrived and kept as lower-case hex. The client's
    // value is compared byte for byte, so an upper-case or missing sha256 is refused just like
    // damaged audio.
    tramo.sha256 = QCryptographicHash::hash(*audio, QCryptographicHash::Sha256).toHex();
    tramo.audioBytes = audio->size();
    if (sha != tramo.sha256)
        return DevReply::error(400, QStringLiteral("El audio del tramo llegó dañado."));

    Json answer = Json::object();
    // An index is stored once. A repeated upload gets 409 with the tramo already kept, never the
    // new one, so the client can take that as its result. The check follows the hash test, so a
    // damaged repeat gets 400 instead.
    if (sesion->tramos.contains(indice)) {
        const char *key = server.sessions().conflictUnderCapitalKey ? "Tramo" : "tramo";
        answer[key] = DevSessions::tramoJson(sesion->tramos.value(indice));
        return DevReply::json(409, answer);
    }
    // This returns before the insert, so the index stays free and the client can upload the same
    // tramo again without a 409.
    if (const std::optional<int> scripted = server.sessions().takeScriptedTramoEstado()) {
        // Not kept: the transcriber did not get to it.
        tramo.estado = *scripted;
        answer["tramo"] = DevSessions::tramoJson(tramo);
        return DevReply::json(200, answer);
    }
    // Transcription comes first, then the wording for the patient, then the insert. The map keeps
    // a copy, so a change made to `tramo` after the insert would be in the reply but not in the
    // stored session.
    DevSessions::transcribe(tramo, server.sessions().turnosPorTramo);
    // The live lines are the patient's own: a man is not "tranquila".
    if (sesion->pacienteId)
        if (const std::optional<DevPaciente> paciente = server.store().pacienteById(*sesion->pacienteId))
            devnotes::tramoInPatientsWords(tramo, *paciente);
    sesion->tramos.insert(indice, tramo);
    answer["tramo"] = DevSessions::tramoJson(tramo);
    // A forced status changes only the code of the reply. The tramo is stored by then, so a client
    // that takes the code for a failure and retries gets the 409 with it.
    return DevReply::json(server.sessions().forcedTramoStatus.value_or(200), answer);
}

DevReply finalizar(DevServer &server, const DevRequest &request, const DevUser &user)
{
    DevSesion *sesion = ownSesion(server, request, user);
    if (!sesion)
        return sesionNoEncontrada();
    // A call without a body counts as an empty object; both numbers are then unset, replacing
    // whatever an earlier call stored.
    const Json body = request.json.value_or(Json::object());
    sesion->totalTramos = intOf(body, "totalTramos");
    sesion->duracionGrabadaSeg = intOf(body, "duracionGrabadaSeg");
    sesion->finalizadaMs = server.nowUtcMs();
    // Each kept tramo is put in state 2, whatever it was before, which estadoTranscripcion counts
    // as ready.
    for (DevTramo &tramo : sesion->tramos)
        tramo.estado = 2;
    // The first test asks whether a total was sent, not whether it is above 0. With a total of 5,
    // five stored tramos give state 3 and four give state 4. No total gives 4, and a total of 0
    // gives 3.
    const bool complete = sesion->totalTramos && sesion->tramos.size() >= *sesion->totalTramos;
    sesion->estadoTranscripcion = complete ? 3 : 4;
    // Built before the note playback starts, so the reply shows the session as the recording left
    // it. With a step of 0 this handler starts no playback.
    const Json answer = DevSessions::transcripcionJson(*sesion);
    if (server.sessions().notaGeneracionPasoMs > 0)
        devnotes::playPacedGeneration(server, sesion->id, server.sessions().notaGeneracionPasoMs);
    return DevReply::json(answer);
}

DevReply estadoTranscripcion(DevServer &server, const DevRequest &request, const DevUser &user)
{
    const DevSesion *sesion = ownSesion(server, request, user);
    if (!sesion)
        return sesionNoEncontrada();
    int listos = 0;
    // State 2 and above count as ready. Only stored tramos are seen here, so one answered with a
    // scripted state is not counted.
    for (const DevTramo &tramo : sesion->tramos)
        listos += tramo.estado >= 2 ? 1 : 0;
    Json body = Json::object();
    body["estado"] = sesion->estadoTranscripcion;
    body["tramosListos"] = listos;
    // Null rather than 0 while no total is known, so the client can tell the two apart.
    body["totalTramos"] = sesion->totalTramos ? Json(*sesion->totalTramos) : Json();
    return DevReply::json(body);
}

// ---- Notes --------------------------------------------------------------------------

Json versionOf(const Json &nota, qint64 nowMs)
{
    // A version is a copy with an id of its own, so later changes to the note do not reach it.
    Json version = Json::object();
    version["id"] = DevStore::newId().toStdString();
    // Each key is written even if the note lacks it, as null, so all versions have the same shape.
    // The contains() test is required: reading an absent key of a const JSON object is undefined
    // behaviour.
    for (const char *key : {"numeroVersion", "estado", "estiloNota", "enfoqueTerapeutico", "marcoTerapeuticoId",
                            "marcoNombre", "contenido"})
        version[key] = nota.contains(key) ? nota[key] : Json();
    // creadaEn is the moment the note was archived; generadaEn, below, is copied from the note
    // itself.
    version["creadaEn"] = DevSessions::wireTime(nowMs).toStdString();
    version["generadaEn"] = nota.contains("generadaEn") ? nota["generadaEn"] : Json();
    version["razonamientoPasos"] = nota.contains("razonamientoPasos") ? nota["razonamientoPasos"] : Json::array();
    return version;
}

// Finds the element of `list` whose "id" is `id`.
Json *byId(Json &list, const QString &id)
{
    // The caller may pass a value that is null or of another type, for instance from a key the
    // note does not have. It is treated like a list without a match.
    if (!list.is_array())
        return nullptr;
    for (Json &item : list) {
        // An element without a string "id" gives nullopt, which equals no id. The pointer returned
        // leads into `list`, so callers change the note through it, and it holds only while the
        // list is not altered.
        if (textOf(item, "id") == id)
            return &item;
    }
    return nullptr;
}

} // namespace

void registerSessionRoutes(DevServer &server)
{
    const QString base = QStringLiteral("/api/app/sesiones");
    server.routeWithBearer("GET", base, [&server](const DevRequest &r, const DevUser &u) { return listSesiones(server, r, u); });
    server.routeWithBearer("POST", base, [&server](const DevRequest &r, const DevUser &u) { return createSesion(server, r, u); });
    // Before "{id}", which would take this name for an id.
    server.routeWithBearer("GET", base + QStringLiteral("/cierres-automaticos-pendientes"),
                           [&server](const DevRequest &, const DevUser &u) {
                               Json list = Json::array();
                               for (const DevSesion &sesion : server.sessions().all()) {
                                   // A session stays on this list until marcar-aviso-cierre-visto
                                   // sets its flag.
                                   if (sesion.terapeutaId == u.id && sesion.cerradaAutomaticamente
                                       && !sesion.avisoCierreVisto)
                                       list.push_back(DevSessions::sesionJson(sesion));
                               }
                               return DevReply::json(list);
                           });
    server.routeWithBearer("GET", base + QStringLiteral("/{id}"), [&server](const DevRequest &r, const DevUser &u) {
        const DevSesion *sesion = ownSesion(server, r, u);
        return sesion ? DevReply::json(DevSessions::sesionJson(*sesion)) : sesionNoEncontrada();
    });
    server.routeWithBearer("DELETE", base + QStringLiteral("/{id}"), [&server](const DevRequest &r, const DevUser &u) {
        const DevSesion *sesion = ownSesion(server, r, u);
        if (!sesion)
            return sesionNoEncontrada();
        server.sessions().remove(sesion->id);
        return DevReply::empty(204);
    });
    // Test switch: the server closes the caller's own recording by itself.
    server.routeWithBearer("POST", QStringLiteral("/dev/sesiones/{id}/cerrar-automaticamente"),
                           [&server](const DevRequest &r, const DevUser &u) {
                               const DevSesion *sesion = ownSesion(server, r, u);
                               if (!sesion)
                                   return sesionNoEncontrada();
                               server.sessions().closeAutomatically(sesion->id, server.nowUtcMs());
                               return DevReply::empty(204);
                           });
    server.routeWithBearer("POST", base + QStringLiteral("/{id}/iniciar-grabacion"),
                           [&server](const DevRequest &r, const DevUser &u) {
                               DevSesion *sesion = ownSesion(server, r, u);
                               if (!sesion)
                                   return sesionNoEncontrada();
                               // Starting again overwrites the earlier time. This is the instant
                               // by which listSesiones filters and sorts, so the call can also
                               // move the session in the list.
                               sesion->iniciadaMs = server.nowUtcMs();
                               Json config = Json::object();
                               config["tramoSegundos"] = server.sessions().tramoSegundos;
                               config["solapamientoSegundos"] = server.sessions().solapamientoSegundos;
                               return DevReply::json(config);
                           });
    server.routeWithBearer("PUT", base + QStringLiteral("/{id}/tramo/{indice}"),
                           [&server](const DevRequest &r, const DevUser &u) { return subirTramo(server, r, u); });
    server.routeWithBearer("POST", base + QStringLiteral("/{id}/finalizar-grabacion"),
                           [&server](const DevRequest &r, const DevUser &u) { return finalizar(server, r, u); });
    server.routeWithBearer("GET", base + QStringLiteral("/{id}/estado-transcripcion"),
                           [&server](const DevRequest &r, const DevUser &u) { return estadoTranscripcion(server, r, u); });
    server.routeWithBearer("GET", base + QStringLiteral("/{id}/transcripcion"), [&server](const DevRequest &r, const DevUser &u) {
        const DevSesion *sesion = ownSesion(server, r, u);
        return sesion ? DevReply::json(DevSessions::transcripcionJson(*sesion)) : sesionNoEncontrada();
    });
    server.routeWithBearer("POST", base + QStringLiteral("/{id}/marcar-aviso-cierre-visto"),
                           [&server](const DevRequest &r, const DevUser &u) {
                               DevSesion *sesion = ownSesion(server, r, u);
                               if (!sesion)
                                   return sesionNoEncontrada();
                               // This takes the session off the pending list above. It can be
                               // repeated, and it does not check that the session was closed
                               // automatically.
                               sesion->avisoCierreVisto = true;
                               return DevReply::empty(204);
                           });

    const QString nota = QStringLiteral("/api/app/nota-clinica/{sesionId}");
    server.routeWithBearer("GET", nota, [&server](const DevRequest &r, const DevUser &u) {
        const DevSesion *sesion = ownSesion(server, r, u, "sesionId");
        if (!sesion)
            return sesionNoEncontrada();
        // A session without a note answers with no body, as the back-end does for null.
        return sesion->nota ? DevReply::json(devNotaConDirecciones(server, sesion->id, *sesion->nota))
                            : DevReply::empty(204);
    });
    server.routeWithBearer("PUT", nota, [&server](const DevRequest &r, const DevUser &u) {
        DevSesion *sesion = ownSesion(server, r, u, "sesionId");
        if (!sesion)
            return sesionNoEncontrada();
        // Editing never creates a note; the first one has to come from a generation.
        if (!sesion->nota)
            return notaNoEncontrada();
        // Only "contenido" is read, and it must be an object. It replaces the old content as a
        // whole, so sections the client leaves out are gone, while the note's other fields stay.
        if (!r.json || !r.json->is_object() || !(*r.json).contains("contenido") || !(*r.json)["contenido"].is_object())
            return DevReply::error(400, QStringLiteral("Your request is not valid!"));
        (*sesion->nota)["contenido"] = (*r.json)["contenido"];
        (*sesion->nota)["editadaPorTerapeuta"] = true;
        return DevReply::json(*sesion->nota);
    });
    server.routeWithBearer("POST", nota + QStringLiteral("/regenerar"), [&server](const DevRequest &r, const DevUser &u) {
        DevSesion *sesion = ownSesion(server, r, u, "sesionId");
        if (!sesion)
            return sesionNoEncontrada();
        // For a first note the transcription must have reached state 3 or 4, the two that
        // finalizar sets. Incomplete recordings thus qualify as well. With a note already there
        // the state is not checked.
        if (!sesion->nota && sesion->estadoTranscripcion < 3)
            return DevReply::error(409, QStringLiteral("La transcripción todavía no terminó."));
        // Without a note there is nothing to archive, so the first run takes its own path and
        // returns here. The lines below can rely on a note being present.
        if (!sesion->nota)
            return DevReply::json(devnotes::writeFirstNote(server, sesion->id, r.json.value_or(Json::object()),
                                                           server.sessions().notaGeneracionPasoMs));
        Json &current = *sesion->nota;
        // The archive copy must be taken before any change, because `current` refers to the stored
        // note and the lines below overwrite it in place.
        sesion->versiones.append(versionOf(current, server.nowUtcMs()));
        const Json body = r.json.value_or(Json::object());
        // Only the keys that were sent change; the others keep the choice of the last run. A key
        // sent as null does overwrite it with null.
        for (const char *key : {"estiloNota", "plantillaNotaId", "marcoTerapeuticoId", "enfoqueTerapeutico"}) {
            if (body.is_object() && body.contains(key))
                current[key] = body[key];
        }
        current["estado"] = 0;
        // A note at version 2 is archived as 2 and becomes 3. A note without a number counts as 0
        // and becomes 1.
        current["numeroVersion"] = intOf(current, "numeroVersion").value_or(0) + 1;
        current["error"] = nullptr;
        // A new run: its first stage, and none of the last run's reasoning.
        current["etapas"] = devnotes::firstStage(DevSessions::wireTime(server.nowUtcMs()).toStdString(), true);
        current["razonamientoPasos"] = Json::array();
        current["razonamiento"] = nullptr;
        // Copied before the playback starts, so the reply holds the note at the beginning of the
        // run: estado 0, the first stage and no reasoning.
        const Json answer = current;
        if (server.sessions().notaGeneracionPasoMs > 0)
            devnotes::playPacedRegeneration(server, sesion->id, server.sessions().notaGeneracionPasoMs);
        return DevReply::json(answer);
    });
    server.routeWithBearer("POST", nota + QStringLiteral("/aprobar"), [&server](const DevRequest &r, const DevUser &u) {
        DevSesion *sesion = ownSesion(server, r, u, "sesionId");
        if (!sesion)
            return sesionNoEncontrada();
        // The note must exist, but its estado is not looked at. Approving again sets a new
        // approval time.
        if (!sesion->nota)
            return notaNoEncontrada();
        (*sesion->nota)["estado"] = 4;
        (*sesion->nota)["aprobadaEn"] = DevSessions::wireTime(server.nowUtcMs()).toStdString();
        return DevReply::json(*sesion->nota);
    });
    server.routeWithBearer("GET", nota + QStringLiteral("/versiones"), [&server](const DevRequest &r, const DevUser &u) {
        const DevSesion *sesion = ownSesion(server, r, u, "sesionId");
        if (!sesion)
            return sesionNoEncontrada();
        // Versions come in the order they were archived, oldest first. The current note is not
        // among them, so a note never regenerated gives an empty array.
        Json list = Json::array();
        for (const Json &version : sesion->versiones)
            list.push_back(version);
        return DevReply::json(list);
    });
    server.routeWithBearer("POST", nota + QStringLiteral("/votar-sugerencia/{sugerenciaId}"),
                           [&server](const DevRequest &r, const DevUser &u) {
                               DevSesion *sesion = ownSesion(server, r, u, "sesionId");
                               if (!sesion)
                                   return sesionNoEncontrada();
                               if (!sesion->nota)
                                   return notaNoEncontrada();
                               // operator[] adds the key as null if the note has no "sugerencias";
                               // byId then finds nothing and the reply is 404. The pointer leads
                               // into the stored note, so writing the vote through it is enough to
                               // keep it.
                               Json *sugerencia = byId((*sesion->nota)["sugerencias"],
                                                       r.pathParams.value(QStringLiteral("sugerenciaId")));
                               // A missing or non-numeric vote ends in the same 404 as an unknown
                               // suggestion. A new vote replaces the earlier one.
                               const std::optional<int> voto = r.json ? intOf(*r.json, "voto") : std::nullopt;
                               if (!sugerencia || !voto)
                                   return DevReply::error(404, QStringLiteral("No se encontró la sugerencia."));
                               (*sugerencia)["voto"] = *voto;
                               return DevReply::json(*sesion->nota);
                           });
    server.routeWithBearer("POST", nota + QStringLiteral("/revertir-correccion/{correccionId}"),
                           [&server](const DevRequest &r, const DevUser &u) {
                               DevSesion *sesion = ownSesion(server, r, u, "sesionId");
                               if (!sesion)
                                   return sesionNoEncontrada();
                               if (!sesion->nota)
                                   return notaNoEncontrada();
                               // Works like the vote above, but changes only the two flags of the
                               // correction. The text in "contenido" stays as it is, and the reply
                               // has no body, so the client must read the note again to see the
                               // result.
                               Json *correccion = byId((*sesion->nota)["correcciones"],
                                                       r.pathParams.value(QStringLiteral("correccionId")));
                               if (!correccion)
                                   return DevReply::error(404, QStringLiteral("No se encontró la corrección."));
                               (*correccion)["revertida"] = true;
                               (*correccion)["aplicada"] = false;
                               return DevReply::empty(204);
                           });
}
