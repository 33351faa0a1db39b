#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace patient_last_session {

// What the patient record says about the patient's sessions: its
// `ultimaSesionId` (may be blank) and the ids of its recent sessions, newest first.
struct APP_EXPORT LastSessionFacts {
    QString ultimaSesionId;
    QStringList recentSessionIds;
};

// Loads a patient's facts (the patients client's `get`, read into LastSessionFacts).
using PatientFactsFetcher = std::function<core::Task<LastSessionFacts>(QString patientId)>;

// The trimmed `ultimaSesionId` when it is not blank, else the first recent
// session, else null.
APP_EXPORT std::optional<QString> lastSessionIdFrom(const LastSessionFacts &facts);

// Fetches the patient and answers lastSessionIdFrom of it; a failed fetch reaches the caller.
APP_EXPORT core::Task<std::optional<QString>> resolveUltimaSesionId(PatientFactsFetcher fetch, QString patientId);

} // namespace patient_last_session
