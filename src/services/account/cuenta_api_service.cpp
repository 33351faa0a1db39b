/*
 * Sends two POST requests without a body through the session's client: one drops its reply, the
 * other reads it into a record. Exceptions pass through to whoever awaits the task.
 */
#include "services/account/cuenta_api_service.h"

#include "core/http_response.h"
#include "services/session/api_service.h"

CuentaApiService::CuentaApiService(ApiService &api) : _api(api)
{
}

core::Task<> CuentaApiService::eliminarMiCuenta()
{
    const QString path = QStringLiteral("/api/app/cuenta/eliminar-mi-cuenta");
    co_await _api.client().post(path);
}

core::Task<models::CodigoAccesoWebDto> CuentaApiService::crearCodigoAccesoWeb()
{
    const QString path = QStringLiteral("/api/app/cuenta/crear-codigo-acceso-web");
    const core::HttpResponse response = co_await _api.client().post(path);
    co_return models::CodigoAccesoWebDto::fromJson(response.objectBody());
}
