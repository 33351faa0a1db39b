/*
 * Turns typed calls about patients into single HTTP requests on the client that ApiService holds,
 * and the JSON replies back into DTOs. A call builds its path, through pacientePath when an id is
 * involved, then its query or body, awaits the client and parses the reply's object body. The
 * coroutines take their arguments by value, so their frames own them across the suspension.
 * Transcription departs from this path: it checks its content type first, sends a multipart form
 * and accepts a reply without an object.
 */
#include "services/patients/pacientes_api_service.h"

#include "core/url_helpers.h"
#include "services/session/api_service.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

const QString kPacientes = QStringLiteral("/api/app/pacientes");

} // namespace

PacientesApiService::PacientesApiService(ApiService &api) : _api(api) {}

core::Task<models::PagedResultDto<models::PacienteListaDto>> PacientesApiService::list(std::optional<QString> filter,
                                                                                       int skipCount)
{
    core::HttpParams query{{QStringLiteral("MaxResultCount"), QString::number(listMaxResultCount)}};
    // Zero and negative offsets are both left out. With pages of 100, a skipCount of 100 asks for
    // the second page.
    if (skipCount > 0)
        query.append({QStringLiteral("SkipCount"), QString::number(skipCount)});
    // A missing filter and one of spaces alone both end up empty here and are not sent; "  ana "
    // goes out as "ana".
    const QString trimmed = filter.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        query.append({QStringLiteral("Filter"), trimmed});
    const QString path = kPacientes;
    const core::HttpResponse response = co_await _api.client().get(path, query);
    // The limit passed here is the constant sent as MaxResultCount, so the two must change
    // together.
    co_return ApiService::pageAtMost<models::PacienteListaDto>(response.objectBody(), listMaxResultCount, path);
}

core::Task<models::PacienteListaDto> PacientesApiService::get(QString id)
{
    // Built before the request, so an id that is refused throws here and nothing goes out.
    const QString path = pacientePath(id);
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return models::PacienteListaDto::fromJson(response.objectBody());
}

QString PacientesApiService::pacientePath(const QString &id)
{
    // Encoding keeps a slash inside an id from opening a new path level: "a/b" becomes "a%2Fb".
    return kPacientes + QLatin1Char('/') + QString::fromLatin1(core::UrlHelpers::segment(id));
}

bool PacientesApiService::isMediaType(const QString &text)
{
    // Compiled once, on first use. "image/jpeg" and "text/plain; charset=utf-8" match; "image" and
    // "image/" do not. A quoted parameter value may hold spaces and semicolons, but no quote, not
    // even an escaped one.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+(\s*;\s*[A-Za-z0-9!#$&^_.+-]+=("[^"]*"|[A-Za-z0-9!#$&^_.+-]+))*\s*$)"));
    // Outer whitespace is ignored in the match, so a caller that sends the text on has to trim it
    // too, as transcribirNotas does.
    return pattern.match(text.trimmed()).hasMatch();
}

core::Task<models::PacienteListaDto> PacientesApiService::guardarNotaGeneral(QString id, QString notaGeneral)
{
    const QString path = pacientePath(id);
    // Same PUT path as update, but with the note as the sole key, so no clearing flag travels with
    // it.
    core::JsonWriter body;
    body.put("notaGeneral", notaGeneral);
    const core::HttpResponse response = co_await _api.client().put(path, body.json());
    co_return models::PacienteListaDto::fromJson(response.objectBody());
}

core::Task<QString> PacientesApiService::transcribirNotas(QByteArray bytes, QString contentType, QString fileName)
{
    if (!isMediaType(contentType))
        throw std::invalid_argument("The content type of the notes is not a media type.");
    core::HttpRequest request;
    request.method = "POST";
    request.path = kPacientes + QStringLiteral("/transcribir-notas");
    core::HttpMultipart form;
    // Trimmed to the form that isMediaType matched above.
    form.parts.append({QStringLiteral("archivo"), fileName, contentType.trimmed().toUtf8(), bytes, QString()});
    request.body = std::move(form);
    // Allows 180,000 ms, three minutes, for the answer to this request alone.
    request.timeouts.receiveMs = transcribirReceiveTimeoutMs;
    const core::HttpResponse response = co_await _api.client().send(std::move(request));
    // Lenient: an answer without an object or without "texto" reads as nothing read.
    if (!response.bodyIsObject())
        co_return QString();
    const core::JsonReader reader(*response.body);
    // A missing "texto" and one of whitespace alone give the same empty result; the caller cannot
    // tell them apart.
    const QString texto = reader.opt<QString>("texto").value_or(QString()).trimmed();
    co_return texto;
}

core::Task<models::PacienteListaDto> PacientesApiService::create(QString nombre)
{
    core::JsonWriter body;
    body.put("nombre", nombre);
    const core::HttpRequestBody requestBody = body.json();
    const QString path = kPacientes;
    const core::HttpResponse response = co_await _api.client().post(path, requestBody);
    co_return models::PacienteListaDto::fromJson(response.objectBody());
}

core::Task<models::PacienteListaDto> PacientesApiService::crear(models::NuevoPacienteInput input)
{
    const core::HttpRequestBody requestBody = input.toJson();
    const QString path = kPacientes;
    const core::HttpResponse response = co_await _api.client().post(path, requestBody);
    co_return models::PacienteListaDto::fromJson(response.objectBody());
}

core::Json PacientesApiService::updateBody(const PacienteUpdate &values)
{
    core::JsonWriter body;
    body.putIfPresent("nombre", values.nombre);
    body.putIfPresent("apellido", values.apellido);
    body.putIfPresent("telefono", values.telefono);
    body.putIfPresent("email", values.email);
    body.putIfPresent("duracionSesionMinutos", values.duracionSesionMinutos);
    body.putIfPresent("precioSesion", values.precioSesion);
    body.putIfPresent("whatsAppRecordatoriosOptOut", values.whatsAppRecordatoriosOptOut);
    body.putIfPresent("estiloNota", values.estiloNota);
    // Clearing wins over a new value: with limpiarPlantilla true, a given plantillaNotaId is
    // dropped, so the body never carries both an id and the order to clear it.
    if (!values.limpiarPlantilla)
        body.putIfPresent("plantillaNotaId", values.plantillaNotaId);
    body.put("limpiarPlantilla", values.limpiarPlantilla);
    // One flag governs both keys: limpiarEnfoque drops marcoTerapeuticoId and enfoqueTerapeutico
    // together.
    if (!values.limpiarEnfoque) {
        body.putIfPresent("marcoTerapeuticoId", values.marcoTerapeuticoId);
        body.putIfPresent("enfoqueTerapeutico", values.enfoqueTerapeutico);
    }
    body.put("limpiarEnfoque", values.limpiarEnfoque);
    return body.json();
}

core::Task<models::PacienteListaDto> PacientesApiService::update(QString id, PacienteUpdate values)
{
    const QString path = pacientePath(id);
    const core::HttpRequestBody requestBody = updateBody(values);
    const core::HttpResponse response = co_await _api.client().put(path, requestBody);
    co_return models::PacienteListaDto::fromJson(response.objectBody());
}

core::Task<models::PacienteListaDto> PacientesApiService::registrarConsentimientoNotas(QString id)
{
    const QString path = pacientePath(id);
    // Does not go through updateBody, which would add both clearing flags to the request.
    core::JsonWriter body;
    body.put("consentimientoNotas", true);
    const core::HttpRequestBody requestBody = body.json();
    const core::HttpResponse response = co_await _api.client().put(path, requestBody);
    co_return models::PacienteListaDto::fromJson(response.objectBody());
}
