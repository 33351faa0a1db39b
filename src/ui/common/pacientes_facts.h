#pragma once

#include "app_export.h"
#include "ui/common/patient_last_session.h"

class PacientesApiService;

namespace patient_last_session {

// Reads a patient's last-session facts through the patients client, which
// must outlive the fetcher.
APP_EXPORT PatientFactsFetcher factsFrom(PacientesApiService &pacientes);

} // namespace patient_last_session
