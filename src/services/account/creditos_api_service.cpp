/*
 * Fetches the credit balance with one GET, reads the JSON object of the reply and emits the record
 * to listeners before handing it to the awaiting caller.
 */
#include "services/account/creditos_api_service.h"

#include "core/http_response.h"
#include "services/session/api_service.h"

CreditosApiService::CreditosApiService(ApiService &api, QObject *parent) : QObject(parent), _api(api)
{
}

CreditosApiService::~CreditosApiService() = default;

core::Task<models::MisCreditosDto> CreditosApiService::getMios()
{
    const QString path = QStringLiteral("/api/app/creditos/mios");
    const core::HttpResponse response = co_await _api.client().get(path);
    models::MisCreditosDto record = models::MisCreditosDto::fromJson(response.objectBody());
    // A failed request or an unreadable reply throws before this point, so nothing is announced
    // then.
    emit miosLoaded(record);
    co_return record;
}

#include "moc_creditos_api_service.cpp"
