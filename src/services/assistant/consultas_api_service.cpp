/*
 * Sends the assistant's conversation calls through the client of the shared ApiService and turns
 * the JSON replies into DTOs. The calls about one patient build their address with a common path
 * helper, while the history uses a fixed path narrowed by query parameters. The coroutines take
 * their strings by value, so the text outlives the caller's own while a request is pending.
 */
#include "services/assistant/consultas_api_service.h"

#include "core/url_helpers.h"
#include "services/session/api_service.h"

ConsultasApiService::ConsultasApiService(ApiService &api) : _api(api) {}

// The id "a/b" gives /api/app/pacientes/a%2Fb/conversacion: the encoded slash cannot add a path
// level.
QString ConsultasApiService::conversacionPath(const QString &pacienteId)
{
    return QStringLiteral("/api/app/pacientes/") + QString::fromLatin1(core::UrlHelpers::segment(pacienteId))
           + QStringLiteral("/conversacion");
}

core::Task<QList<models::ConversacionResumenDto>> ConsultasApiService::list(std::optional<QString> pacienteId,
                                                                            QString filtro)
{
    core::HttpParams query;
    if (pacienteId && !pacienteId->isEmpty())
        query.append({QStringLiteral("pacienteId"), *pacienteId});
    // "  ana " is sent as "ana", and "   " adds no parameter at all.
    const QString trimmed = filtro.trimmed();
    if (!trimmed.isEmpty())
        query.append({QStringLiteral("filtro"), trimmed});
    const QString path = QStringLiteral("/api/app/consultas/conversaciones");
    const core::HttpResponse response = co_await _api.client().get(path, query);
    QList<models::ConversacionResumenDto> out;
    // This check comes before root(), which needs a body to read from.
    if (!response.hasBody() || response.body->is_null())
        co_return out;
    out = core::readJsonObjectList(
        response.body->root(), [](const core::JsonReader &item) { return models::ConversacionResumenDto::fromJson(item); },
        core::OnBadItem::Skip);
    co_return out;
}

core::Task<models::ConversacionDto> ConsultasApiService::get(QString pacienteId, std::optional<QString> conversacionId)
{
    const QString path = conversacionPath(pacienteId);
    core::HttpParams query;
    // An empty id counts as none, so a blank conversacionId is never sent.
    if (conversacionId && !conversacionId->isEmpty())
        query.append({QStringLiteral("conversacionId"), *conversacionId});
    const core::HttpResponse response = co_await _api.client().get(path, query);
    co_return models::ConversacionDto::fromJson(response.objectBody());
}

core::Task<models::MensajeConsultaDto> ConsultasApiService::preguntar(QString pacienteId, QString texto,
                                                                     std::optional<QString> conversacionId)
{
    const QString path = conversacionPath(pacienteId) + QStringLiteral("/preguntas");
    core::JsonWriter body;
    body.put("texto", texto);
    // Without an id the key is left out of the JSON, not sent as null or "".
    if (conversacionId && !conversacionId->isEmpty())
        body.put("conversacionId", *conversacionId);
    const core::HttpResponse response = co_await _api.client().post(path, body.json());
    co_return models::MensajeConsultaDto::fromJson(response.objectBody());
}
