/*
 * Adapts the patients client to the fetcher type the last-session lookup expects, copying just the
 * session ids out of the patient record.
 */
#include "ui/common/pacientes_facts.h"

#include "models/shared/paciente_lista_dto.h"
#include "services/patients/pacientes_api_service.h"

namespace patient_last_session {

namespace {

// The id is taken by value so that it lives in the coroutine frame across the await.
core::Task<LastSessionFacts> fetchFacts(PacientesApiService *pacientes, QString patientId)
{
    const models::PacienteListaDto patient = co_await pacientes->get(patientId);
    LastSessionFacts facts;
    // A missing id becomes a null string, which lastSessionIdFrom treats as blank.
    facts.ultimaSesionId = patient.ultimaSesionId().value_or(QString());
    for (const models::SesionRecienteDto &recent : patient.sesionesRecientes())
        facts.recentSessionIds.append(recent.id());
    co_return facts;
}

} // namespace

PatientFactsFetcher factsFrom(PacientesApiService &pacientes)
{
    PacientesApiService *api = &pacientes;
    return [api](QString patientId) { return fetchFacts(api, std::move(patientId)); };
}

} // namespace patient_last_session
