/*
 * Sends the account setup requests through the client of a shared ApiService and turns each JSON
 * reply into a DTO. The service is held by reference, so it must outlive this object and any call
 * still waiting for its reply. No error is caught here.
 */
#include "services/session/account_setup_api_service.h"

#include "core/json.h"
#include "services/session/api_service.h"

AccountSetupApiService::AccountSetupApiService(ApiService &api) : _api(api)
{
}

core::Task<models::AccountSetupStatusDto> AccountSetupApiService::getStatus()
{
    const core::HttpResponse response = co_await _api.client().get(QStringLiteral("/api/app/account-setup/status"));
    co_return models::AccountSetupStatusDto::fromJson(response.requiredBody());
}

// The request carries no body. Its reply is read as the same status type that getStatus() gives,
// so the caller needs no second request.
core::Task<models::AccountSetupStatusDto> AccountSetupApiService::choosePatient()
{
    const core::HttpResponse response =
        co_await _api.client().post(QStringLiteral("/api/app/account-setup/choose-patient"));
    co_return models::AccountSetupStatusDto::fromJson(response.requiredBody());
}

// The application is taken by value so that the coroutine owns its fields, whatever the caller
// does with the original meanwhile.
core::Task<models::ApplyAsTherapistResultDto> AccountSetupApiService::applyAsTherapist(TherapistApplication application)
{
    core::JsonWriter body;
    body.put("country", application.country)
        .put("fullName", application.fullName)
        .put("phoneNumber", application.phoneNumber)
        .put("numeroCajaProfesional", application.numeroCajaProfesional)
        .put("documentoIdentidad", application.documentoIdentidad);
    const core::HttpResponse response =
        co_await _api.client().post(QStringLiteral("/api/app/account-setup/apply-as-therapist"), body.json());
    co_return models::ApplyAsTherapistResultDto::fromJson(response.requiredBody());
}
