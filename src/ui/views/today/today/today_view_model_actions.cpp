/*
 * Turns the home page's actions into navigation, in coroutines that build a
 * NavigatorStateExtension over _s.navigation and await the target page. The destination comes from
 * the row handed in, or from the shared _nextSession, _nextPatient and _recapSesionId. Operations
 * that touch the view model after an await take an aliveGuard() first and test it afterwards,
 * because the view model can be destroyed meanwhile. Starting the next session's recording has a
 * fixed order: the recording gate, the patient's consent, then the recording page.
 */
#include "ui/views/today/today/today_view_model.h"

// What the home page's buttons and rows open: the session, its preparation
// or note, requests, chat, agenda and the rest of the pages, and a recording
// (asking for the patient's consent first when it is missing).

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/recording/modo_sesion.h"
#include "routing/navigator_state_extension.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/recording_gate.h"
#include "services/recording/session_launch_service.h"
#include "ui/dialogs/dialog_type.h"

#include <functional>

using models::ChatConversation;
using models::PacienteListaDto;
using models::ReservationDto;
using models::TodayNoteToReview;
using models::TodayRequest;
using models::TodaySession;
using models::TodaySessionStatus;

namespace {

// Screens opened without waiting for them to close; the navigation helper
// lives in this coroutine's frame for as long as the screen is open.
core::Task<> openPrepNotWaited(core::NavigationService *service, std::optional<ReservationDto> reservation)
{
    NavigatorStateExtension navigation(*service);
    co_await navigation.navigateToSessionPrepView(reservation);
}

// The id is taken by value, so it lives in this coroutine's frame and openRecap() can return while
// the page is still open.
core::Task<> openNoteNotWaited(core::NavigationService *service, std::optional<QString> sesionId)
{
    NavigatorStateExtension navigation(*service);
    co_await navigation.navigateToSessionNoteView(sesionId);
}

} // namespace

void TodayViewModel::toggleDay()
{
    _dayExpanded = !_dayExpanded;
    notifyListeners();
}

// The row's status picks the page: a note to review, the preparation of a session still ahead, or
// the patient for the rest. A reviewNote row without a sesionId matches neither of the first two
// branches and ends at the patient too.
core::Task<> TodayViewModel::openSession(TodaySession session)
{
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension navigation(*_s.navigation);
    if (session.status == TodaySessionStatus::reviewNote && session.sesionId) {
        const std::optional<QString> sesionId = session.sesionId;
        const QVariant result = co_await navigation.navigateToSessionNoteView(sesionId);
        // The day is read again only when the note page closes with a true result; an empty
        // QVariant converts to false and leaves the day as it is.
        if (alive && result.toBool())
            co_await refresh();
        co_return;
    }
    if (session.status == TodaySessionStatus::next || session.status == TodaySessionStatus::upcoming) {
        const std::optional<ReservationDto> reservation = session.reservation;
        // Spawned rather than awaited, so this branch finishes at once, while the other branches
        // last as long as the page they open.
        core::spawn(openPrepNotWaited(_s.navigation, reservation),
                    "TodayViewModel.openSession");
        co_return;
    }
    if (session.pacienteId && !session.pacienteId->isEmpty()) {
        const std::optional<QString> pacienteId = session.pacienteId;
        co_await navigation.navigateToPatientDetailView(pacienteId);
    } else {
        // A row with no patient id, or an empty one, has no detail page to show, so the patient
        // list opens instead.
        co_await navigation.navigateToPatientsView();
    }
}

core::Task<> TodayViewModel::openPrep()
{
    NavigatorStateExtension navigation(*_s.navigation);
    // Without a next session the preparation page receives an empty reservation.
    const std::optional<ReservationDto> reservation =
        _nextSession ? _nextSession->reservation : std::optional<ReservationDto>();
    co_await navigation.navigateToSessionPrepView(reservation);
}

void TodayViewModel::openRecap()
{
    // A missing or empty recap id falls back to the next session's preparation page.
    if (_recapSesionId && !_recapSesionId->isEmpty()) {
        core::spawn(openNoteNotWaited(_s.navigation, _recapSesionId),
                    "TodayViewModel.openRecap");
        return;
    }
    core::spawn(openPrep(), "TodayViewModel.openRecap");
}

core::Task<> TodayViewModel::openNote(TodayNoteToReview note)
{
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension navigation(*_s.navigation);
    const std::optional<QString> sesionId = note.sesionId;
    co_await navigation.navigateToSessionNoteView(sesionId);
    // Refreshes however the note page was closed, unlike openSession(), which looks at the result.
    if (alive)
        co_await refresh();
}

core::Task<> TodayViewModel::openRequest(TodayRequest request)
{
    NavigatorStateExtension navigation(*_s.navigation);
    const std::optional<ReservationDto> reservation = request.reservation;
    co_await navigation.navigateToBookingRequestView(reservation);
}

core::Task<> TodayViewModel::openRequests()
{
    NavigatorStateExtension navigation(*_s.navigation);
    // The same page as openRequest(), given an empty reservation because no single request was
    // picked.
    const std::optional<ReservationDto> none;
    co_await navigation.navigateToBookingRequestView(none);
}

core::Task<> TodayViewModel::openConversation(ChatConversation conversation)
{
    NavigatorStateExtension navigation(*_s.navigation);
    // The thread page takes a reservation or a conversation id by position; the first stays empty
    // so the thread is found by its conversation.
    const std::optional<QString> noReservation;
    const std::optional<QString> conversationId = conversation.id();
    co_await navigation.navigateToChatThreadView(noReservation, conversationId);
}

core::Task<> TodayViewModel::openChat()
{
    NavigatorStateExtension navigation(*_s.navigation);
    co_await navigation.navigateToChatView();
}

core::Task<> TodayViewModel::openAgenda()
{
    NavigatorStateExtension navigation(*_s.navigation);
    co_await navigation.navigateToAgendaView();
}

core::Task<> TodayViewModel::openDisponibilidad()
{
    NavigatorStateExtension navigation(*_s.navigation);
    co_await navigation.navigateToDisponibilidadView();
}

core::Task<> TodayViewModel::openMisCreditos()
{
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension navigation(*_s.navigation);
    co_await navigation.navigateToMiSuscripcionView();
    if (alive)
        co_await refresh();
}

core::Task<> TodayViewModel::openPendingUploads()
{
    NavigatorStateExtension navigation(*_s.navigation);
    co_await navigation.navigateToPendingUploadsView();
}

core::Task<> TodayViewModel::openNuevoPaciente()
{
    NavigatorStateExtension navigation(*_s.navigation);
    co_await navigation.navigateToNuevoPacienteView();
}

core::Task<> TodayViewModel::startSession()
{
    // Tested before anything else, so no consent is asked for a recording that may not start.
    if (!RecordingGate(*_s.navigation).mayStart())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const std::optional<QString> pacienteId = _nextPacienteId();
    // A patient not loaded yet counts as one without consent: with id "p1" and an empty
    // _nextPatient the dialog is shown. With no patient id there is nobody to register consent
    // for, and the step is skipped.
    if (pacienteId && !pacienteId->isEmpty() && (!_nextPatient || !_nextPatient->consentimientoNotas())) {
        core::DialogRequest request;
        request.title = QStringLiteral("Consentimiento pendiente");
        request.description = QStringLiteral(
            "Este paciente no dio consentimiento en el formulario de admisión (o fue agregado sin uno). Pedile "
            "autorización al inicio de la sesión para registrar el consentimiento en Halvora.");
        request.barrierDismissible = false;
        const std::optional<core::DialogResponse> response =
            co_await askOnPage(*_s.dialogs, int(DialogType::consentWarning), request);
        // The order matters: the guard comes first, and the response is tested before it is
        // dereferenced. A dialog closed without an answer counts as a refusal.
        if (!alive || !response || !response->confirmed)
            co_return;
        std::optional<PacienteListaDto> updated;
        try {
            const QString id = *pacienteId;
            updated = co_await _s.pacientes->registrarConsentimientoNotas(id);
        } catch (...) {
            // A thrown error ends up like an empty answer, so the check below stops before the
            // recording page opens.
            updated.reset();
        }
        if (!alive || !updated)
            co_return;
        // Keeps the patient the server returned, so a later start finds the consent it carries and
        // does not ask again.
        _nextPatient = updated;
        notifyListeners();
    }
    NavigatorStateExtension navigation(*_s.navigation);
    const std::optional<QString> pacienteNombre = nextPatientName();
    const std::optional<ReservationDto> reservation =
        _nextSession ? _nextSession->reservation : std::optional<ReservationDto>();
    co_await navigation.navigateToSessionRecordingView(models::ModoSesion::microfono, pacienteNombre, reservation,
                                                       pacienteId);
}

core::Task<> TodayViewModel::startFromShortcut()
{
    // The shortcut records the next session when there is one, through the gate and consent steps
    // of startSession(); otherwise it starts a manual one.
    if (_nextSession)
        co_await startSession();
    else
        co_await startManualSession();
}

core::Task<> TodayViewModel::startManualSession()
{
    if (!core::locator().isRegistered<SessionLaunchService>())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    SessionLaunchService &launch = core::locator().get<SessionLaunchService>();
    // The launch service may report after the view model is gone, so the callback holds its own
    // copy of the guard and touches this only while it is alive.
    std::function<void(bool)> onBusy = [this, alive](bool busy) {
        if (alive)
            setBusy(busy);
    };
    co_await launch.startManualSession(onBusy);
}
