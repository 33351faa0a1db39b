#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/session/account_setup_dto.h"

#include <QString>

class ApiService;

// The account's setup on the server: its status (which first screen fits),
// choosing the patient role, and applying as a therapist.
class APP_EXPORT AccountSetupApiService
{
public:
    // The application of a therapist, already normalised by the form.
    struct TherapistApplication {
        QString country;
        QString documentoIdentidad;
        QString fullName;
        QString numeroCajaProfesional;
        QString phoneNumber;
    };

    explicit AccountSetupApiService(ApiService &api);

    // GET "/api/app/account-setup/status". A reply without a body fails.
    core::Task<models::AccountSetupStatusDto> getStatus();
    // POST "/api/app/account-setup/choose-patient" without body: the account
    // becomes a patient's.
    core::Task<models::AccountSetupStatusDto> choosePatient();
    // POST "/api/app/account-setup/apply-as-therapist".
    core::Task<models::ApplyAsTherapistResultDto> applyAsTherapist(TherapistApplication application);

private:
    ApiService &_api;
};
