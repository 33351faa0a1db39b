#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/account/mis_creditos_dto.h"

class ApiService;

// The therapist's credit balance on the server. Keeps nothing; each call is
// one request, and a failure reaches the caller.
class APP_EXPORT CreditosApiService
{
public:
    explicit CreditosApiService(ApiService &api);
    virtual ~CreditosApiService();

    // GET "/api/app/creditos/mios".
    virtual core::Task<models::MisCreditosDto> getMios();

private:
    ApiService &_api;
};
