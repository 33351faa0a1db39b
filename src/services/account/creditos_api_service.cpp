#include "services/account/creditos_api_service.h"

#include "core/http_response.h"
#include "services/session/api_service.h"

CreditosApiService::CreditosApiService(ApiService &api) : _api(api)
{
}

CreditosApiService::~CreditosApiService() = default;

core::Task<models::MisCreditosDto> CreditosApiService::getMios()
{
    const QString path = QStringLiteral("/api/app/creditos/mios");
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return models::MisCreditosDto::fromJson(response.objectBody());
}
