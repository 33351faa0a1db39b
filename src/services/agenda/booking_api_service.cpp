#include "services/agenda/booking_api_service.h"

#include "core/json.h"
#include "services/session/api_service.h"

namespace {

core::HttpParams targetQuery(const std::optional<QString> &formId, const std::optional<QString> &slug)
{
    core::HttpParams query;
    if (slug && !slug->isEmpty())
        query.append({QStringLiteral("slug"), *slug});
    if (formId && !formId->isEmpty())
        query.append({QStringLiteral("formId"), *formId});
    return query;
}

} // namespace

BookingApiService::BookingApiService(ApiService &api) : _api(api)
{
}

core::Task<models::PublicIntakeContext> BookingApiService::getIntakeContext(std::optional<QString> formId,
                                                                            std::optional<QString> slug)
{
    const core::HttpResponse response = co_await _api.client().get(
        QStringLiteral("/api/app/public-booking/intake-context"), targetQuery(formId, slug));
    if (!response.hasBody())
        throw core::JsonTypeError::missing(QString(), QStringLiteral("an object"));
    co_return models::PublicIntakeContext::fromJson(*response.body);
}

core::Task<models::PatientPortalDto> BookingApiService::getPatientPortal(std::optional<QString> formId,
                                                                         std::optional<QString> slug)
{
    const core::HttpResponse response = co_await _api.client().get(
        QStringLiteral("/api/app/public-booking/patient-portal"), targetQuery(formId, slug));
    if (!response.hasBody())
        co_return models::PatientPortalDto::fromJson(core::Json::object());
    co_return models::PatientPortalDto::fromJson(*response.body);
}
