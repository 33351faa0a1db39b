#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/navigation_service.h"
#include "models/recording/modo_sesion.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/reservation_dto.h"

#include <QString>
#include <QVariant>

#include <optional>



// The typed way to open a screen: each method builds the route's argument
// object and pushes (navigateTo…) or puts in place of the top page
// (replaceWith…) that route. The result completes with the value the page
// closes with (invalid when it closes without one). Asking for the page that
// is already on top opens nothing and completes at once with an invalid value.
//
//   NavigatorStateExtension(navigation).navigateToAskAiView(pacienteId);
//
// Screens without a method are shown by path (the initial start-up screen,
// the "more" tab) or by nothing at all.
//
// A road a person asked for from outside the page on screen (a notice's or a
// notification's button, the search palette, "Nueva sesión") says so with
// `core::Asker::person`: over a page whose change is on its way it waits for
// the answer, telling why, instead of opening nothing.
class APP_EXPORT NavigatorStateExtension
{
public:
    explicit NavigatorStateExtension(core::NavigationService &navigation, core::Asker asker = core::Asker::program)
        : _navigation(navigation), _asker(asker)
    {
    }

    // ---- With parameters
    core::Task<QVariant> navigateToSessionPrepView(std::optional<models::ReservationDto> reservation);
    // Opens nothing while a recording is live (RecordingGate): the person is
    // taken back to that one instead.
    core::Task<QVariant> navigateToSessionRecordingView(models::ModoSesion modo,
                                                        std::optional<QString> pacienteNombre,
                                                        std::optional<models::ReservationDto> reservation = {},
                                                        std::optional<QString> pacienteId = {},
                                                        std::optional<QString> wavPath = {},
                                                        bool procesarInmediato = false);
    core::Task<QVariant> navigateToSessionNoteView(std::optional<QString> sesionId = {});
    // Whether the note page of `sesionId` is the page on screen.
    bool showsSessionNoteView(const QString &sesionId) const;
    core::Task<QVariant> replaceWithSessionNoteView(std::optional<QString> sesionId);
    // Always opens the first section.
    core::Task<QVariant> navigateToPatientDetailView(std::optional<QString> pacienteId);
    core::Task<QVariant> replaceWithPatientDetailView(std::optional<QString> pacienteId, int seccionInicial = 0);
    core::Task<QVariant> navigateToAskAiView(std::optional<QString> pacienteId = {});
    core::Task<QVariant> navigateToIntakeWelcomeView(bool preview = false);
    core::Task<QVariant> navigateToIntakeFormView(bool preview);
    core::Task<QVariant> navigateToBookingRequestView(std::optional<models::ReservationDto> reservation = {});
    // Neither for a new template, `plantillaId` for an own one, `estiloEstandar` for a standard style.
    core::Task<QVariant> navigateToPlantillaNotaEditorView(std::optional<QString> plantillaId = {},
                                                           std::optional<int> estiloEstandar = {});
    // Neither for a new framework, `marcoId` for an own one, `enfoqueEstandar` for a standard approach.
    core::Task<QVariant> navigateToMarcoTerapeuticoEditorView(std::optional<QString> marcoId = {},
                                                              std::optional<int> enfoqueEstandar = {});
    core::Task<QVariant> navigateToFormularioAdmisionEditorView(std::optional<QString> formularioId = {});
    core::Task<QVariant> navigateToChatThreadView(std::optional<QString> reservationId = {},
                                                  std::optional<QString> conversationId = {});
    // The thread is opened by conversation; `reservationId` stays absent.
    core::Task<QVariant> replaceWithChatThreadView(std::optional<QString> conversationId);
    core::Task<QVariant> replaceWithNuevoPacienteListoView(models::PacienteListaDto paciente, QString sesionesResumen,
                                                           QString recordatoriosResumen, QString notasResumen,
                                                           QString notaGeneralResumen);
    core::Task<QVariant> navigateToNotaGeneralView(QString pacienteId, QString nombrePaciente, QString notaInicial);
    core::Task<QVariant> replaceWithNotaGeneralView(QString pacienteId, QString nombrePaciente, QString notaInicial);

    // ---- Without parameters: pushes
    core::Task<QVariant> navigateToAgendaView();
    core::Task<QVariant> navigateToBloqueosView();
    core::Task<QVariant> navigateToChatView();
    core::Task<QVariant> navigateToClientSessionsView();
    core::Task<QVariant> navigateToComunidadView();
    core::Task<QVariant> navigateToConfiguracionesView();
    core::Task<QVariant> navigateToDiasLibresView();
    core::Task<QVariant> navigateToDisponibilidadView();
    core::Task<QVariant> navigateToFormulariosAdmisionView();
    core::Task<QVariant> navigateToGeneralSettingsView();
    core::Task<QVariant> navigateToIdiomaView();
    core::Task<QVariant> navigateToIntakeScheduleView();
    core::Task<QVariant> navigateToIntakeSentView();
    core::Task<QVariant> navigateToInvitarColegasView();
    core::Task<QVariant> navigateToMarcosTerapeuticosView();
    core::Task<QVariant> navigateToMercadoPagoView();
    core::Task<QVariant> navigateToMiSuscripcionView();
    core::Task<QVariant> navigateToNoMolestarDiaView();
    core::Task<QVariant> navigateToNoMolestarView();
    core::Task<QVariant> navigateToNotificacionesView();
    core::Task<QVariant> navigateToNuevoPacienteView();
    core::Task<QVariant> navigateToPatientsView();
    core::Task<QVariant> navigateToPendingUploadsView();
    core::Task<QVariant> navigateToPlantillasNotaView();
    core::Task<QVariant> navigateToProfessionalApplyView();
    core::Task<QVariant> navigateToTurnoDetalleView();
    core::Task<QVariant> navigateToTurnoManualView();

    // ---- Without parameters: replacements
    core::Task<QVariant> replaceWithClientHomeView();
    core::Task<QVariant> replaceWithClientPendingIntakeView();
    core::Task<QVariant> replaceWithInReviewView();
    core::Task<QVariant> replaceWithLoginView();
    core::Task<QVariant> replaceWithPendingUploadsView();
    core::Task<QVariant> replaceWithProfessionalApplyView();
    core::Task<QVariant> replaceWithRoleChooserView();
    core::Task<QVariant> replaceWithTodayView();
    core::Task<QVariant> replaceWithWaitingTherapistView();

private:
    template<class Arguments>
    core::Task<QVariant> push(const char *path, Arguments arguments);
    template<class Arguments>
    core::Task<QVariant> replace(const char *path, Arguments arguments);

    core::NavigationService &_navigation;
    core::Asker _asker;
};
