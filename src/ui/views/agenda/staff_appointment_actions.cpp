/*
 * Runs back-end calls on behalf of a view model and tells the therapist when one is refused.
 * callWhileBusy() keeps the owner busy around the awaited call and turns an HttpFailure into text,
 * showFailure() puts such a text in a dialog, and openLastSessionNote() joins both to a look-up
 * and a navigation. Since the owner, and this object with it, may end during a wait, an alive
 * guard is taken beforehand and tested before either is used again.
 */
#include "ui/views/agenda/staff_appointment_actions.h"

#include "core/base_view_model.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "routing/navigator_state_extension.h"
#include "services/session/api_service.h"
#include "ui/common/pacientes_facts.h"
#include "ui/common/patient_last_session.h"

namespace {

const QString kNoPreviousSession = QStringLiteral("Todavía no hay una sesión anterior para este paciente.");

} // namespace

StaffAppointmentActions::StaffAppointmentActions(core::BaseViewModel &owner, core::DialogService &dialogs,
                                                 PacientesApiService &pacientes, core::NavigationService &navigation,
                                                 QString busyKey)
    : _owner(owner),
      _dialogs(dialogs),
      _pacientes(pacientes),
      _navigation(navigation),
      _busyKey(busyKey.isEmpty() ? core::BaseViewModel::modelKey() : std::move(busyKey))
{
}

core::Task<std::optional<QString>> StaffAppointmentActions::callWhileBusy(core::Task<> call)
{
    // The owner's address, the key and the guard are copied into the coroutine, because `this` may
    // no longer exist once the call returns. After the wait only these locals are used.
    core::BaseViewModel *owner = &_owner;
    const QString key = _busyKey;
    const core::AliveToken::Guard alive = owner->aliveGuard();
    owner->setBusyFor(key, true);
    std::optional<QString> refusal;
    try {
        co_await std::move(call);
    } catch (const core::HttpFailure &error) {
        refusal = ApiService::messageFrom(error);
    } catch (...) {
        // Any other failure also has to end the busy state before it travels on, or a living owner
        // would stay locked.
        if (alive)
            owner->setBusyFor(key, false);
        throw;
    }
    if (alive)
        owner->setBusyFor(key, false);
    co_return refusal;
}

core::Task<> StaffAppointmentActions::showFailure(QString message)
{
    core::DialogRequest request;
    request.title = QStringLiteral("No se pudo completar");
    request.description = message;
    request.mainButtonTitle = QStringLiteral("Entendido");
    co_await _owner.askOnPage(_dialogs, request);
}

core::Task<> StaffAppointmentActions::openLastSessionNote(QString pacienteId, bool closeOverlayFirst)
{
    const core::AliveToken::Guard alive = _owner.aliveGuard();
    // An empty id is answered at once, without a call and without showing the owner busy.
    if (pacienteId.isEmpty()) {
        co_await showFailure(kNoPreviousSession);
        co_return;
    }
    patient_last_session::PatientFactsFetcher fetch = patient_last_session::factsFrom(_pacientes);
    core::Task<std::optional<QString>> resolve = patient_last_session::resolveUltimaSesionId(fetch, pacienteId);
    const Answer<std::optional<QString>> answer = co_await callWhileBusy(std::move(resolve));
    if (!alive)
        co_return;
    if (answer.refusal) {
        co_await showFailure(*answer.refusal);
        co_return;
    }
    // Two levels of optional are flattened here: the outer one is empty when the call gave no
    // value, the inner one when no session was found. Both end as "no previous session", as does
    // an id made only of spaces.
    const std::optional<QString> sesionId = answer.value.value_or(std::nullopt);
    if (!sesionId || sesionId->trimmed().isEmpty()) {
        co_await showFailure(kNoPreviousSession);
        co_return;
    }
    // Built before the overlay closes, while `_navigation` can still be reached through this
    // object.
    NavigatorStateExtension routes(_navigation);
    // Closing the overlay ends the owner and these actions: nothing below
    // touches them.
    if (closeOverlayFirst)
        _navigation.back();
    co_await routes.navigateToSessionNoteView(sesionId);
}
