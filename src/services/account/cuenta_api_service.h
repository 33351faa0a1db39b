#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/account/codigo_acceso_web_dto.h"

class ApiService;

// The signed-in therapist's account on the server: its deletion and the
// signed-in address of the web pages. Retries nothing; failures reach the caller.
class APP_EXPORT CuentaApiService
{
public:
    explicit CuentaApiService(ApiService &api);

    // POST "/api/app/cuenta/eliminar-mi-cuenta"; the reply body is ignored.
    core::Task<> eliminarMiCuenta();
    // POST "/api/app/cuenta/crear-codigo-acceso-web"; a reply without a body fails.
    core::Task<models::CodigoAccesoWebDto> crearCodigoAccesoWeb();

private:
    ApiService &_api;
};
