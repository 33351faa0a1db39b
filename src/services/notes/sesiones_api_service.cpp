/*
 * Turns operations on sessions, their recordings and their notes into HTTP requests, and the
 * answers into typed results. Paths grow from two base paths, with each id added as one URL
 * segment, and the requests go out through the ApiService's client. Most methods use the client's
 * short get, post, put and del calls; the tramo upload and the finish of a recording fill in a
 * request by hand because they must outlive the session. Failures reach the caller as exceptions,
 * except that an upload answered with 409 comes back as a result.
 */
#include "services/notes/sesiones_api_service.h"

#include "core/http_failure.h"
#include "core/url_helpers.h"
#include "services/session/api_service.h"

#include <QCryptographicHash>

using models::ContenidoNotaDto;
using models::NotaClinicaDto;
using models::NotaVersionDto;
using models::SesionDto;

namespace {

// This one has no closing slash because listing and creating use it as it stands; sesionPath adds
// the slash. The note path is used only with an id after it, so it carries its own.
const QString kSesiones = QStringLiteral("/api/app/sesiones");
const QString kNotaClinica = QStringLiteral("/api/app/nota-clinica/");

// A list body: an empty or null body is the empty list; elements that are not
// objects are skipped.
template <class T>
QList<T> objectList(const core::HttpResponse &response)
{
    // The presence test has to come first, as is_null() can only be asked of a body that is there.
    if (!response.body || response.body->is_null())
        return {};
    return core::readJsonObjectList(*response.body, [](const core::JsonReader &item) { return T::fromJson(item); },
                                    core::OnBadItem::Skip);
}

// Ids enter a path only through here, so that each one stays a single segment whatever characters
// it holds.
QString segmentOf(const QString &id)
{
    return QString::fromLatin1(core::UrlHelpers::segment(id));
}

} // namespace

SesionesApiService::SesionesApiService(ApiService &api) : _api(api) {}

QString SesionesApiService::sesionPath(const QString &id)
{
    return kSesiones + QLatin1Char('/') + segmentOf(id);
}

// A note is addressed by the id of its session, not by an id of its own: session "a1" gives
// "/api/app/nota-clinica/a1".
QString SesionesApiService::notaPath(const QString &sesionId)
{
    return kNotaClinica + segmentOf(sesionId);
}

// ---- Sessions and recordings ------------------------------------------------------

core::Task<models::PagedResultDto<SesionDto>> SesionesApiService::list(std::optional<QString> pacienteId,
                                                                      std::optional<QDateTime> desde,
                                                                      std::optional<QDateTime> hasta)
{
    // The limit sent here and the one given to pageAtMost below are the same constant; change them
    // together, or the page is checked against a limit the server was not asked for. A filter
    // without a value is left out of the query.
    core::HttpParams query{{QStringLiteral("MaxResultCount"), QString::number(listMaxResultCount)}};
    if (pacienteId)
        query.append({QStringLiteral("PacienteId"), *pacienteId});
    // Both bounds go out in UTC, so the caller's time zone does not shift the range: 10:00 at
    // UTC+2 is sent as 08:00 UTC.
    if (desde)
        query.append({QStringLiteral("Desde"), core::formatInstant(desde->toUTC())});
    if (hasta)
        query.append({QStringLiteral("Hasta"), core::formatInstant(hasta->toUTC())});
    const core::HttpResponse response = co_await _api.client().get(kSesiones, query);
    co_return ApiService::pageAtMost<SesionDto>(response.objectBody(), listMaxResultCount, kSesiones);
}

core::Task<SesionDto> SesionesApiService::create(std::optional<QString> reservationId,
                                                 std::optional<QString> pacienteId, QString pacienteNombre,
                                                 bool esPrueba, bool esArchivo)
{
    core::JsonWriter body;
    // The two ids are optional, so a session can be created with neither; the name and both flags
    // are put in every time.
    body.putIfPresent("reservationId", reservationId)
        .putIfPresent("pacienteId", pacienteId)
        .put("pacienteNombre", pacienteNombre)
        .put("esPrueba", esPrueba)
        .put("esArchivo", esArchivo);
    const core::HttpResponse response = co_await _api.client().post(kSesiones, body.json());
    co_return SesionDto::fromJson(response.objectBody());
}

// The id is taken by value, here and in the other coroutines, so that the coroutine frame owns it
// across the co_await. A reference could be left pointing at a string the caller has already
// destroyed.
core::Task<SesionDto> SesionesApiService::get(QString id)
{
    const QString path = sesionPath(id);
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return SesionDto::fromJson(response.objectBody());
}

core::Task<> SesionesApiService::del(QString id)
{
    const QString path = sesionPath(id);
    co_await _api.client().del(path);
}

// The request has no body; the answer carries the recording configuration, not the session.
core::Task<models::GrabacionConfigDto> SesionesApiService::iniciar(QString id)
{
    const QString path = sesionPath(id) + QStringLiteral("/iniciar-grabacion");
    const core::HttpResponse response = co_await _api.client().post(path);
    co_return models::GrabacionConfigDto::fromJson(response.objectBody());
}

// Uploads one piece of a recording as a multipart form. It returns normally for 200 and 409 only,
// so the caller must look at statusCode to tell them apart; any other outcome throws.
core::Task<models::SubirTramoResult> SesionesApiService::subirTramo(QByteArray wavBytes, QString sesionId, int indice,
                                                                    qint64 audioInicioMs, qint64 audioFinMs,
                                                                    bool tieneVoz, int tramoSegundos)
{
    core::HttpRequest request;
    request.method = "PUT";
    // The index is part of the address, so sending a piece again targets the same place: index 3
    // of session "a1" is a PUT to "/api/app/sesiones/a1/tramo/3", with a file named "tramo-3.wav".
    request.path = sesionPath(sesionId) + QStringLiteral("/tramo/") + QString::number(indice);
    core::HttpMultipart form;
    // Only the audio part has a file name and a content type; the parts after it are plain form
    // fields, with numbers and the flag written as text.
    form.parts.append({QStringLiteral("audio"), QStringLiteral("tramo-%1.wav").arg(indice),
                       QByteArrayLiteral("audio/wav"), wavBytes, QString()});
    form.parts.append({QStringLiteral("audioInicioMs"), {}, {}, QByteArray::number(audioInicioMs), {}});
    form.parts.append({QStringLiteral("audioFinMs"), {}, {}, QByteArray::number(audioFinMs), {}});
    form.parts.append({QStringLiteral("tieneVoz"), {}, {}, tieneVoz ? QByteArrayLiteral("true") : QByteArrayLiteral("false"), {}});
    // The hash is taken over the very bytes sent in the audio part, so any change to those bytes
    // must be made before both.
    form.parts.append({QStringLiteral("sha256"), {}, {}, sha256Hex(wavBytes), {}});
    form.parts.append({QStringLiteral("tramoSegundos"), {}, {}, QByteArray::number(tramoSegundos), {}});
    request.body = std::move(form);
    request.timeouts.sendMs = tramoTimeoutMs;
    request.timeouts.receiveMs = tramoTimeoutMs;
    // A tramo is its account's own audio, kept for it across a sign-out: one
    // on its way up finishes, and the queue files the answer under its owner.
    request.outlivesSession = true;

    // A tramo the server already holds answers 409; the queue decides what
    // that means, so it comes back as a result like a 200.
    std::optional<core::HttpResponse> response;
    try {
        // The request is moved into the call, audio included, so it cannot be sent again from
        // here; another try needs a new call of this method.
        response = co_await _api.client().send(std::move(request));
    } catch (const core::HttpFailure &failure) {
        // The response is tested for null before its status is read, as a failure such as a lost
        // connection may have none. Everything but an answered 409 is rethrown as it came, keeping
        // its kind and response for the caller.
        if (failure.kind() != core::HttpFailureKind::badResponse || !failure.response()
            || failure.response()->status != 409)
            throw;
        response = *failure.response();
    }
    // A response with status 0 counts as 500 and so ends in the throw below.
    const int status = response->status == 0 ? 500 : response->status;
    // This also stops success codes the method does not expect: a 204, for instance, passes the
    // client without an exception but throws here.
    if (status != 200 && status != 409) {
        throw core::HttpFailure(core::HttpFailureKind::badResponse,
                                QStringLiteral("The tramo upload answered status %1.").arg(status), *response);
    }
    models::SubirTramoResult result;
    result.statusCode = status;
    // The record is optional. With no object in the body, or neither spelling of the key,
    // result.tramo keeps its initial value and the status alone is the answer.
    if (response->bodyIsObject()) {
        const core::JsonReader reader(*response->body);
        // Some answers of the back-end name the record "Tramo".
        std::optional<core::JsonReader> tramo = reader.optObj("tramo");
        if (!tramo)
            tramo = reader.optObj("Tramo");
        if (tramo)
            result.tramo = models::TramoDto::fromJson(*tramo);
    }
    co_return result;
}

// The request is filled in by hand, unlike the other JSON posts here, because outlivesSession is a
// field of HttpRequest. The body gives the number of tramos and the recorded length in seconds.
core::Task<models::TranscripcionDto> SesionesApiService::finalizar(QString id, int totalTramos, int duracionGrabadaSeg)
{
    const QString path = sesionPath(id) + QStringLiteral("/finalizar-grabacion");
    core::JsonWriter body;
    body.put("totalTramos", totalTramos).put("duracionGrabadaSeg", duracionGrabadaSeg);
    core::HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = body.json();
    // Like its tramos, the finish of a recording belongs to its account's
    // queue, which files the answer under its owner.
    request.outlivesSession = true;
    const core::HttpResponse response = co_await _api.client().send(std::move(request));
    co_return models::TranscripcionDto::fromJson(response.objectBody());
}

core::Task<models::EstadoTranscripcionDto> SesionesApiService::estado(QString id)
{
    const QString path = sesionPath(id) + QStringLiteral("/estado-transcripcion");
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return models::EstadoTranscripcionDto::fromJson(response.objectBody());
}

core::Task<models::TranscripcionDto> SesionesApiService::transcripcion(QString id)
{
    const QString path = sesionPath(id) + QStringLiteral("/transcripcion");
    // The start index is fixed at 0, so each call asks for the transcript from its beginning and
    // no position is kept between calls.
    const core::HttpParams query{{QStringLiteral("desdeIndice"), QStringLiteral("0")}};
    const core::HttpResponse response = co_await _api.client().get(path, query);
    co_return models::TranscripcionDto::fromJson(response.objectBody());
}

// An answer without a body means nothing is pending and gives an empty list, not an error.
core::Task<QList<SesionDto>> SesionesApiService::cierresAutomaticosPendientes()
{
    const core::HttpResponse response =
        co_await _api.client().get(kSesiones + QStringLiteral("/cierres-automaticos-pendientes"));
    co_return objectList<SesionDto>(response);
}

// The answer is not read; returning without an exception is the caller's only sign of success.
core::Task<> SesionesApiService::marcarAvisoCierreVisto(QString id)
{
    const QString path = sesionPath(id) + QStringLiteral("/marcar-aviso-cierre-visto");
    co_await _api.client().post(path);
}

// ---- The session's note ------------------------------------------------------------

core::Task<std::optional<NotaClinicaDto>> SesionesApiService::getNota(QString sesionId)
{
    const QString path = notaPath(sesionId);
    const core::HttpResponse response = co_await _api.client().get(path);
    // No body (204, or an empty or null one): the session has no note yet.
    // Any other body that is not a note is a failed load, never "no note":
    // the screen would offer to write a new note over the one it could not read.
    if (!response.hasBody())
        co_return std::nullopt;
    co_return NotaClinicaDto::fromJson(response.objectBody());
}

core::Task<NotaClinicaDto> SesionesApiService::guardarNota(QString sesionId, ContenidoNotaDto contenido)
{
    const QString path = notaPath(sesionId);
    core::JsonWriter body;
    // The content is nested under "contenido", not sent as the top-level object. The result is
    // built from the server's answer, so callers should go on with that note and not with the
    // content they passed in.
    body.put("contenido", contenido.toJson());
    const core::HttpResponse response = co_await _api.client().put(path, body.json());
    co_return NotaClinicaDto::fromJson(response.objectBody());
}

// Builds the body from the options that are set, leaving the rest out instead of sending them
// empty or false.
core::Json SesionesApiService::regeneracionBody(const Regeneracion &regeneracion)
{
    core::JsonWriter body;
    body.putIfPresent("estiloNota", regeneracion.estiloNota)
        .putIfPresent("plantillaNotaId", regeneracion.plantillaNotaId)
        .putIfPresent("marcoTerapeuticoId", regeneracion.marcoTerapeuticoId)
        .putIfPresent("enfoqueTerapeutico", regeneracion.enfoqueTerapeutico);
    if (regeneracion.indicaciones) {
        // Trimming comes before the empty test, so text made only of spaces counts as no
        // instructions: "  short " is sent as "short", while "   " adds no key.
        const QString indicaciones = regeneracion.indicaciones->trimmed();
        if (!indicaciones.isEmpty())
            body.put("indicaciones", indicaciones);
    }
    // The key is present only when true; a false value looks the same to the server as an option
    // that was never given.
    if (regeneracion.profundo)
        body.put("profundo", true);
    return body.json();
}

core::Task<NotaClinicaDto> SesionesApiService::regenerarNota(QString sesionId, Regeneracion regeneracion)
{
    const QString path = notaPath(sesionId) + QStringLiteral("/regenerar");
    const core::HttpResponse response = co_await _api.client().post(path, regeneracionBody(regeneracion));
    co_return NotaClinicaDto::fromJson(response.objectBody());
}

// Sends no content, so edits not yet stored through guardarNota are not part of this request.
core::Task<NotaClinicaDto> SesionesApiService::aprobarNota(QString sesionId)
{
    const QString path = notaPath(sesionId) + QStringLiteral("/aprobar");
    const core::HttpResponse response = co_await _api.client().post(path);
    co_return NotaClinicaDto::fromJson(response.objectBody());
}

// Uses the lenient list reading of objectList: a session without versions may answer with no body,
// and one odd element does not lose the others.
core::Task<QList<NotaVersionDto>> SesionesApiService::versionesNota(QString sesionId)
{
    const QString path = notaPath(sesionId) + QStringLiteral("/versiones");
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return objectList<NotaVersionDto>(response);
}

core::Task<NotaClinicaDto> SesionesApiService::votarSugerencia(QString sesionId, QString sugerenciaId, int voto)
{
    // The suggestion id is a second id in the path and needs its own segmentOf call, as notaPath
    // covers only the session id. The vote travels in the body.
    const QString path = notaPath(sesionId) + QStringLiteral("/votar-sugerencia/") + segmentOf(sugerenciaId);
    core::JsonWriter body;
    body.put("voto", voto);
    const core::HttpResponse response = co_await _api.client().post(path, body.json());
    co_return NotaClinicaDto::fromJson(response.objectBody());
}

// Unlike the vote, this returns no note, so a caller that shows the text has to load it again with
// getNota.
core::Task<> SesionesApiService::revertirCorreccion(QString sesionId, QString correccionId)
{
    const QString path = notaPath(sesionId) + QStringLiteral("/revertir-correccion/") + segmentOf(correccionId);
    co_await _api.client().post(path);
}

QByteArray SesionesApiService::sha256Hex(const QByteArray &bytes)
{
    // The digest is 64 lowercase hexadecimal characters, also for empty input.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
