#include "services/patients/pacientes_api_service.h"

#include "core/url_helpers.h"
#include "services/session/api_service.h"

namespace {

const QString kPacientes = QStringLiteral("/api/app/pacientes");

const core::JsonDocument &objectBody(const core::HttpResponse &response)
{
    if (!response.hasBody())
        throw core::JsonTypeError::missing(QString(), QStringLiteral("an object"));
    if (!response.body->is_object())
        throw core::JsonTypeError::wrongKind(QString(), QStringLiteral("an object"), *response.body);
    return *response.body;
}

} // namespace

PacientesApiService::PacientesApiService(ApiService &api) : _api(api) {}

core::Task<models::PagedResultDto<models::PacienteListaDto>> PacientesApiService::list(std::optional<QString> filter)
{
    core::HttpParams query{{QStringLiteral("MaxResultCount"), QString::number(listMaxResultCount)}};
    const QString trimmed = filter.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        query.append({QStringLiteral("Filter"), trimmed});
    const QString path = kPacientes;
    const core::HttpResponse response = co_await _api.client().get(path, query);
    co_return models::PagedResultDto<models::PacienteListaDto>::fromJson(objectBody(response));
}

core::Task<models::PacienteListaDto> PacientesApiService::get(QString id)
{
    const QString path = kPacientes + QLatin1Char('/') + QString::fromLatin1(core::UrlHelpers::segment(id));
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return models::PacienteListaDto::fromJson(objectBody(response));
}
