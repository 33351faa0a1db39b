/*
 * Turns one GET through the shared client into a typed result.
 */
#include "services/patient_side/mis_sesion_api_service.h"

#include "core/http_response.h"
#include "services/session/api_service.h"

MisSesionApiService::MisSesionApiService(ApiService &api) : _api(api)
{
}

core::Task<models::MisSesionesDto> MisSesionApiService::getList()
{
    const QString path = QStringLiteral("/api/app/mis-sesion");
    const core::HttpResponse response = co_await _api.client().get(path);
    // A reply without a body returns here, so the JSON reader is never built from it.
    if (!response.hasBody())
        co_return models::MisSesionesDto();
    co_return models::MisSesionesDto::fromJson(core::JsonReader(response.objectBody()));
}
