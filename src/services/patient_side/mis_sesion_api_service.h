#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/patient_side/mis_sesiones_dto.h"

class ApiService;

// The signed-in patient's own appointments on the server. Keeps nothing; each
// call is one request, and a failure reaches the caller.
class APP_EXPORT MisSesionApiService
{
public:
    explicit MisSesionApiService(ApiService &api);

    // GET "/api/app/mis-sesion": upcoming and past, as the server splits them.
    // An empty body reads as two empty lists.
    core::Task<models::MisSesionesDto> getList();

private:
    ApiService &_api;
};
