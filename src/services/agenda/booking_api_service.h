#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/shared/patient_portal_dto.h"
#include "models/shared/public_intake_context.h"

#include <QString>

#include <optional>

class ApiService;

// REST client of bookings. For now it carries the patient side of public
// booking: what an intake link opens and the signed-in patient's portal.
class APP_EXPORT BookingApiService
{
public:
    explicit BookingApiService(ApiService &api);

    // GET "/api/app/public-booking/intake-context" with "slug" and "formId",
    // each only when given and not empty. A reply without a body fails.
    core::Task<models::PublicIntakeContext> getIntakeContext(std::optional<QString> formId,
                                                             std::optional<QString> slug);
    // GET "/api/app/public-booking/patient-portal" with "slug" and "formId",
    // each only when not empty; a reply without a body reads as an empty portal.
    core::Task<models::PatientPortalDto> getPatientPortal(std::optional<QString> formId, std::optional<QString> slug);

private:
    ApiService &_api;
};
