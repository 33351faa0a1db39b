/*
 * Reads, saves and deletes admission forms over REST, and reads the answers given to them by
 * reservation or by patient. Each call builds its path, awaits the shared API client and turns the
 * JSON answer into models. Ids pass through one path helper, and the body for creating and
 * updating comes from one builder. A missing form or missing answers become an empty result, while
 * other request failures travel on to the caller.
 */
#include "services/intake_forms/formularios_admision_service.h"

#include "core/http_failure.h"
#include "core/json.h"
#include "core/url_helpers.h"
#include "services/session/api_service.h"

namespace {

const QString kFormularios = QStringLiteral("/api/app/formulario-admision");
const QString kRespuestas = QStringLiteral("/api/app/respuesta-formulario-admision");

// Ids become one encoded path segment; "", "." and ".." are refused before
// any request, so an id can never reach another resource.
QString pathOf(const QString &base, const QString &id)
{
    // The slash is added outside the encoding, so it stays a separator while the id remains a
    // single segment.
    return base + QLatin1Char('/') + QString::fromLatin1(core::UrlHelpers::segment(id));
}

// The empty text travels as null; anything else (blanks too) as it is.
core::Json textOrNull(const QString &text)
{
    return text.isEmpty() ? core::Json(nullptr) : core::Json(text.toStdString());
}

// "id" only when saved, bounds and labels only when set: absent values are
// left out, never sent as null. A bound of 0 is set.
core::Json questionBody(const models::PreguntaAdmision &pregunta)
{
    core::JsonWriter item;
    item.putIfPresent("id", pregunta.id())
        .put("pregunta", pregunta.pregunta())
        .put("descripcion", textOrNull(pregunta.descripcion()))
        .put("tipo", models::toJsonValue(pregunta.tipo()))
        .put("obligatoria", pregunta.obligatoria());
    // Starts as an array, so a question without options sends an empty list and the key is still
    // there.
    core::Json opciones = core::Json::array();
    for (const QString &opcion : pregunta.opciones())
        opciones.push_back(opcion.toStdString());
    item.put("opciones", opciones)
        .putIfPresent("minimo", pregunta.minimo())
        .putIfPresent("maximo", pregunta.maximo())
        .putIfPresent("etiquetaMinimo", pregunta.etiquetaMinimo())
        .putIfPresent("etiquetaMaximo", pregunta.etiquetaMaximo());
    return item.json();
}

} // namespace

FormulariosAdmisionService::FormulariosAdmisionService(ApiService &api) : _api(api)
{
}

// The form's own id is not part of the body; `save` puts it in the path. Questions do carry their
// ids here, and they keep the order of the list.
core::Json FormulariosAdmisionService::formBody(const QString &nombre, const QString &descripcion, bool enLink,
                                                bool esInfantojuvenil, const QList<models::PreguntaAdmision> &preguntas)
{
    core::Json questions = core::Json::array();
    for (const models::PreguntaAdmision &pregunta : preguntas)
        questions.push_back(questionBody(pregunta));
    core::JsonWriter body;
    body.put("nombre", nombre)
        .put("descripcion", textOrNull(descripcion))
        .put("enLink", enLink)
        .put("esInfantojuvenil", esInfantojuvenil)
        .put("preguntas", questions);
    return body.json();
}

core::Task<QList<models::FormularioAdmision>> FormulariosAdmisionService::list()
{
    const QString path = kFormularios;
    const core::HttpResponse response = co_await _api.client().get(path);
    // An answer without a body counts as no forms, not as an error.
    if (!response.hasBody())
        co_return QList<models::FormularioAdmision>();
    co_return core::readJsonObjectList(*response.body, [](const core::JsonReader &r) {
        return models::FormularioAdmision::fromJson(r);
    });
}

// The id is taken by value, so the coroutine owns its copy and the caller's string may go away
// while the request is pending.
core::Task<std::optional<models::FormularioAdmision>> FormulariosAdmisionService::get(QString id)
{
    const QString path = pathOf(kFormularios, id);
    // Optional only so that it can be filled inside the try block and read after it.
    std::optional<core::HttpResponse> response;
    try {
        response = co_await _api.client().get(path);
    } catch (const core::HttpFailure &failure) {
        // A failure may carry no response at all, so that is tested before the status. A 404 means
        // the form does not exist and gives none; a 500, or a failure without a response, is
        // rethrown.
        if (failure.response() && failure.response()->status == 404)
            co_return std::nullopt;
        throw;
    }
    co_return models::FormularioAdmision::fromJson(response->requiredBody());
}

core::Task<models::FormularioAdmision> FormulariosAdmisionService::save(std::optional<QString> id, QString nombre,
                                                                        QString descripcion, bool enLink,
                                                                        bool esInfantojuvenil,
                                                                        QList<models::PreguntaAdmision> preguntas)
{
    // Built before the first suspension and kept in the coroutine's frame, so it stays valid until
    // the request has finished.
    const core::Json body = formBody(nombre, descripcion, enLink, esInfantojuvenil, preguntas);
    std::optional<core::HttpResponse> response;
    // The presence of an id decides, not its content: without one the form is created by POST on
    // the collection, with one it is replaced by PUT. An id that is set but empty takes the PUT
    // branch and is refused by `pathOf`, so it cannot create a form by mistake.
    if (id) {
        const QString path = pathOf(kFormularios, *id);
        response = co_await _api.client().put(path, body);
    } else {
        const QString path = kFormularios;
        response = co_await _api.client().post(path, body);
    }
    co_return models::FormularioAdmision::fromJson(response->requiredBody());
}

core::Task<> FormulariosAdmisionService::del(QString id)
{
    const QString path = pathOf(kFormularios, id);
    // Nothing is read from the answer; completing without an exception is the only sign of
    // success.
    co_await _api.client().del(path);
}

core::Task<> FormulariosAdmisionService::setEnLink(QString id)
{
    // The suffix is added after the id has been encoded, so its slash still separates segments.
    // The POST carries no body, as the path says everything.
    const QString path = pathOf(kFormularios, id) + QStringLiteral("/en-link");
    co_await _api.client().post(path);
}

core::Task<std::optional<models::RespuestaFormularioDto>>
FormulariosAdmisionService::respuestasPorReserva(QString reservationId)
{
    // The lookup name joins the base first, which leaves the id as the last segment:
    // `/api/app/respuesta-formulario-admision/by-reservation/` followed by the id.
    const QString path = pathOf(kRespuestas + QStringLiteral("/by-reservation"), reservationId);
    const core::HttpResponse response = co_await _api.client().get(path);
    // No body and an empty object `{}` both mean that the reservation has no answers. Without the
    // second test, `{}` would be parsed as if it were a real answer.
    if (!response.hasBody() || (response.body->is_object() && response.body->root().size() == 0))
        co_return std::nullopt;
    co_return models::RespuestaFormularioDto::fromJson(*response.body);
}

core::Task<QList<models::RespuestaFormularioDto>> FormulariosAdmisionService::respuestasPorPaciente(QString pacienteId)
{
    const QString path = pathOf(kRespuestas + QStringLiteral("/by-paciente"), pacienteId);
    const core::HttpResponse response = co_await _api.client().get(path);
    // Unlike the lookup by reservation, this one returns a list, so a missing body becomes an
    // empty list and callers need no separate case for it.
    if (!response.hasBody())
        co_return QList<models::RespuestaFormularioDto>();
    co_return core::readJsonObjectList(*response.body, [](const core::JsonReader &r) {
        return models::RespuestaFormularioDto::fromJson(r);
    });
}
