/*
 * Picks a patient's last session id from fetched facts, keeping the choice separate from the
 * asynchronous fetch.
 */
#include "ui/common/patient_last_session.h"

namespace patient_last_session {

std::optional<QString> lastSessionIdFrom(const LastSessionFacts &facts)
{
    const QString ultima = facts.ultimaSesionId.trimmed();
    if (!ultima.isEmpty())
        return ultima;
    if (facts.recentSessionIds.isEmpty())
        return std::nullopt;
    // Unlike the preferred id, this one is returned untrimmed and unchecked for blanks.
    return facts.recentSessionIds.first();
}

core::Task<std::optional<QString>> resolveUltimaSesionId(PatientFactsFetcher fetch, QString patientId)
{
    const LastSessionFacts facts = co_await fetch(patientId);
    co_return lastSessionIdFrom(facts);
}

} // namespace patient_last_session
