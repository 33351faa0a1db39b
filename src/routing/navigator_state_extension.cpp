/*
 * Offers typed methods for opening the program's pages, so callers need neither route paths nor
 * argument types. Each opening method packs its parameters into the page's own arguments type and
 * goes through push or replace, which wrap it in a QVariant and call the navigation service
 * together with _asker. The recording page is the one exception with a condition: RecordingGate
 * can refuse it, and then nothing is opened. showsSessionNoteView opens nothing and only asks the
 * service what is on top.
 */
#include "routing/navigator_state_extension.h"

#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "core/navigation_service.h"
#include "services/recording/recording_gate.h"

using models::ModoSesion;
using models::PacienteListaDto;
using models::ReservationDto;

namespace {

// Gives a refused navigation the same return type as a real one: the task completes with an
// invalid QVariant and does not throw.
core::Task<QVariant> nothingOpened()
{
    co_return QVariant();
}

} // namespace

// Defined in this source file, so the template can be instantiated only here; a new page needs a
// method in this file. The method is no coroutine: navigateTo is called as soon as push is, and
// its task is handed straight to the caller.
template<class Arguments>
core::Task<QVariant> NavigatorStateExtension::push(const char *path, Arguments arguments)
{
    // The variant carries the exact arguments type, and a reader must ask for that same type to
    // get the value back. The path is read as Latin-1, so route constants must keep to that
    // character set.
    return _navigation.navigateTo(QString::fromLatin1(path), QVariant::fromValue(std::move(arguments)), _asker);
}

// The counterpart of push for replaceWith. Path, arguments and asker are prepared in the same way,
// so a change to one normally belongs in the other too.
template<class Arguments>
core::Task<QVariant> NavigatorStateExtension::replace(const char *path, Arguments arguments)
{
    return _navigation.replaceWith(QString::fromLatin1(path), QVariant::fromValue(std::move(arguments)), _asker);
}

// ---- With parameters

core::Task<QVariant> NavigatorStateExtension::navigateToSessionPrepView(std::optional<ReservationDto> reservation)
{
    // An absent reservation is passed on as nullopt; whether the page can work without one is not
    // checked here.
    return push(Routes::sessionPrepView, SessionPrepViewArguments({.reservation = std::move(reservation)}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToSessionRecordingView(ModoSesion modo,
                                                                             std::optional<QString> pacienteNombre,
                                                                             std::optional<ReservationDto> reservation,
                                                                             std::optional<QString> pacienteId,
                                                                             std::optional<QString> wavPath,
                                                                             bool procesarInmediato)
{
    // Every start asks before its own questions; this is the last word for
    // any road that did not: a second recording page never opens.
    if (!RecordingGate(_navigation).mayStart())
        return nothingOpened();
    // The fields are named because several share a type: swapping pacienteId and pacienteNombre by
    // position would compile. Designated initialisers must follow the order in which the members
    // are declared, which is why the order here differs from that of the parameters. The gate has
    // been asked by now, at the time of the call and not when the task is awaited.
    return push(Routes::sessionRecordingView, SessionRecordingViewArguments({
                                                  .reservation = std::move(reservation),
                                                  .pacienteId = std::move(pacienteId),
                                                  .pacienteNombre = std::move(pacienteNombre),
                                                  .modo = modo,
                                                  .wavPath = std::move(wavPath),
                                                  .procesarInmediato = procesarInmediato,
                                              }));
}

core::Task<QVariant> NavigatorStateExtension::navigateToSessionNoteView(std::optional<QString> sesionId)
{
    // The arguments have the same form as in showsSessionNoteView, which has to describe a page
    // opened here. A field added in one place must be considered in the other.
    return push(Routes::sessionNoteView, SessionNoteViewArguments({.sesionId = std::move(sesionId)}));
}

bool NavigatorStateExtension::showsSessionNoteView(const QString &sesionId) const
{
    // Wrapped to match the optional that the opening methods store. The optional is always filled,
    // even for an empty id, so this never asks about a page opened with nullopt.
    const std::optional<QString> id = sesionId;
    // Path and arguments are both part of the question, so it concerns the note of this one
    // session and not just the kind of page.
    return _navigation.showsOnTop(QString::fromLatin1(Routes::sessionNoteView),
                                  QVariant::fromValue(SessionNoteViewArguments({.sesionId = id})));
}

core::Task<QVariant> NavigatorStateExtension::replaceWithSessionNoteView(std::optional<QString> sesionId)
{
    // Builds the same arguments as the push variant, so showsSessionNoteView can describe a page
    // opened either way.
    return replace(Routes::sessionNoteView, SessionNoteViewArguments({.sesionId = std::move(sesionId)}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToPatientDetailView(std::optional<QString> pacienteId)
{
    // The pushed page always starts with section 0; only the replacing variant lets the caller
    // choose the section.
    return push(Routes::patientDetailView,
                PatientDetailViewArguments({.pacienteId = std::move(pacienteId), .seccionInicial = 0}));
}

core::Task<QVariant> NavigatorStateExtension::replaceWithPatientDetailView(std::optional<QString> pacienteId,
                                                                           int seccionInicial)
{
    // seccionInicial is passed on without a range check, so the caller must give an index the page
    // knows.
    return replace(Routes::patientDetailView,
                   PatientDetailViewArguments({.pacienteId = std::move(pacienteId), .seccionInicial = seccionInicial}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToAskAiView(std::optional<QString> pacienteId)
{
    // With nullopt the page is opened without a patient; the method does not look for one
    // elsewhere.
    return push(Routes::askAiView, AskAiViewArguments({.pacienteId = std::move(pacienteId)}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToIntakeWelcomeView(bool preview)
{
    // The preview flag reaches the page only through these arguments. The form method takes a flag
    // of its own, so a caller going on to the form must pass it again.
    return push(Routes::intakeWelcomeView, IntakeWelcomeViewArguments({.preview = preview}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToIntakeFormView(bool preview)
{
    // Receives preview from its caller and does not derive it from the welcome page.
    return push(Routes::intakeFormView, IntakeFormViewArguments({.preview = preview}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToBookingRequestView(std::optional<ReservationDto> reservation)
{
    // Hands over the entire reservation and not just its id, so the page gets the data as the
    // caller held it at this moment.
    return push(Routes::bookingRequestView, BookingRequestViewArguments({.reservation = std::move(reservation)}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToPlantillaNotaEditorView(std::optional<QString> plantillaId,
                                                                                std::optional<int> estiloEstandar)
{
    // The two optionals are independent and neither is checked: nullopt with estiloEstandar 2
    // arrives as just that pair, and so would two empty or two filled values. Which one counts is
    // left to the page.
    return push(Routes::plantillaNotaEditorView,
                PlantillaNotaEditorViewArguments({.plantillaId = std::move(plantillaId), .estiloEstandar = estiloEstandar}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToMarcoTerapeuticoEditorView(std::optional<QString> marcoId,
                                                                                   std::optional<int> enfoqueEstandar)
{
    // Follows the same pattern as the note template editor: an id, a standard number, both or
    // neither may be given, and the combination is passed on unchanged.
    return push(Routes::marcoTerapeuticoEditorView,
                MarcoTerapeuticoEditorViewArguments({.marcoId = std::move(marcoId), .enfoqueEstandar = enfoqueEstandar}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToFormularioAdmisionEditorView(std::optional<QString> formularioId)
{
    // Takes an id alone; unlike the two editors above, it has no number for a standard variant.
    return push(Routes::formularioAdmisionEditorView,
                FormularioAdmisionEditorViewArguments({.formularioId = std::move(formularioId)}));
}

core::Task<QVariant> NavigatorStateExtension::navigateToChatThreadView(std::optional<QString> reservationId,
                                                                       std::optional<QString> conversationId)
{
    // Either id may be absent, and both are passed on as they come. Both are optional strings, so
    // the field names are what keeps them from being mixed up.
    return push(Routes::chatThreadView, ChatThreadViewArguments({.reservationId = std::move(reservationId),
                                                                 .conversationId = std::move(conversationId)}));
}

core::Task<QVariant> NavigatorStateExtension::replaceWithChatThreadView(std::optional<QString> conversationId)
{
    // Takes only a conversation id; reservationId is not mentioned and keeps the default that the
    // arguments type gives it.
    return replace(Routes::chatThreadView, ChatThreadViewArguments({.conversationId = std::move(conversationId)}));
}

core::Task<QVariant> NavigatorStateExtension::replaceWithNuevoPacienteListoView(PacienteListaDto paciente,
                                                                                QString sesionesResumen,
                                                                                QString recordatoriosResumen,
                                                                                QString notasResumen,
                                                                                QString notaGeneralResumen)
{
    // These arguments go in by position. The last four are all strings, so the compiler would
    // accept a wrong order: sessions, reminders, notes, then the general note.
    return replace(Routes::nuevoPacienteListoView,
                   NuevoPacienteListoViewArguments(std::move(paciente), std::move(sesionesResumen),
                                                   std::move(recordatoriosResumen), std::move(notasResumen),
                                                   std::move(notaGeneralResumen)));
}

core::Task<QVariant> NavigatorStateExtension::navigateToNotaGeneralView(QString pacienteId, QString nombrePaciente,
                                                                        QString notaInicial)
{
    // Three strings by position: patient id, patient name, initial note. The compiler cannot
    // notice a swap, so the order must be kept here and in the replacing variant.
    return push(Routes::notaGeneralView, NotaGeneralViewArguments(std::move(pacienteId), std::move(nombrePaciente),
                                                                  std::move(notaInicial)));
}

core::Task<QVariant> NavigatorStateExtension::replaceWithNotaGeneralView(QString pacienteId, QString nombrePaciente,
                                                                         QString notaInicial)
{
    // The same three strings in the same order as in the push variant; change both together.
    return replace(Routes::notaGeneralView, NotaGeneralViewArguments(std::move(pacienteId), std::move(nombrePaciente),
                                                                     std::move(notaInicial)));
}

// ---- Without parameters: pushes

core::Task<QVariant> NavigatorStateExtension::navigateToAgendaView()
{
    // A page without parameters still gets an object of its own arguments type, so the service
    // receives a typed variant and not an invalid one. The methods below follow this pattern.
    return push(Routes::agendaView, AgendaViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToBloqueosView()
{
    return push(Routes::bloqueosView, BloqueosViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToChatView()
{
    return push(Routes::chatView, ChatViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToClientSessionsView()
{
    return push(Routes::clientSessionsView, ClientSessionsViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToComunidadView()
{
    return push(Routes::comunidadView, ComunidadViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToConfiguracionesView()
{
    return push(Routes::configuracionesView, ConfiguracionesViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToDiasLibresView()
{
    return push(Routes::diasLibresView, DiasLibresViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToDisponibilidadView()
{
    return push(Routes::disponibilidadView, DisponibilidadViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToFormulariosAdmisionView()
{
    return push(Routes::formulariosAdmisionView, FormulariosAdmisionViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToGeneralSettingsView()
{
    return push(Routes::generalSettingsView, GeneralSettingsViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToIdiomaView()
{
    return push(Routes::idiomaView, IdiomaViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToIntakeScheduleView()
{
    // Unlike the welcome and form methods, this one has no preview flag, so a preview cannot be
    // announced to the page through its arguments.
    return push(Routes::intakeScheduleView, IntakeScheduleViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToIntakeSentView()
{
    // Carries no preview flag either, and nothing about what was sent.
    return push(Routes::intakeSentView, IntakeSentViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToInvitarColegasView()
{
    return push(Routes::invitarColegasView, InvitarColegasViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToMarcosTerapeuticosView()
{
    return push(Routes::marcosTerapeuticosView, MarcosTerapeuticosViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToMercadoPagoView()
{
    return push(Routes::mercadoPagoView, MercadoPagoViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToMiSuscripcionView()
{
    return push(Routes::miSuscripcionView, MiSuscripcionViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToNoMolestarDiaView()
{
    return push(Routes::noMolestarDiaView, NoMolestarDiaViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToNoMolestarView()
{
    return push(Routes::noMolestarView, NoMolestarViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToNotificacionesView()
{
    return push(Routes::notificacionesView, NotificacionesViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToNuevoPacienteView()
{
    return push(Routes::nuevoPacienteView, NuevoPacienteViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToPatientsView()
{
    return push(Routes::patientsView, PatientsViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToPendingUploadsView()
{
    // This page can be pushed or take another's place; the replacing variant further down uses the
    // same route and arguments.
    return push(Routes::pendingUploadsView, PendingUploadsViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToPlantillasNotaView()
{
    return push(Routes::plantillasNotaView, PlantillasNotaViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToProfessionalApplyView()
{
    // Also available as a replacement below, with the same route and the same empty arguments.
    return push(Routes::professionalApplyView, ProfessionalApplyViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToTurnoDetalleView()
{
    // The arguments are built without values, so a caller cannot name a particular entry through
    // this method.
    return push(Routes::turnoDetalleView, TurnoDetalleViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::navigateToTurnoManualView()
{
    return push(Routes::turnoManualView, TurnoManualViewArguments());
}

// ---- Without parameters: replacements

core::Task<QVariant> NavigatorStateExtension::replaceWithClientHomeView()
{
    // Offered only as a replacement, like the login, role chooser and today pages below: this
    // class has no method that pushes them.
    return replace(Routes::clientHomeView, ClientHomeViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithClientPendingIntakeView()
{
    // Another page without a push method; its arguments hold nothing from the caller.
    return replace(Routes::clientPendingIntakeView, ClientPendingIntakeViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithInReviewView()
{
    return replace(Routes::inReviewView, InReviewViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithLoginView()
{
    // Takes no reason or message, so a caller that wants to explain the move to the login page has
    // to do so by other means.
    return replace(Routes::loginView, LoginViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithPendingUploadsView()
{
    // Differs from navigateToPendingUploadsView only in calling replace instead of push.
    return replace(Routes::pendingUploadsView, PendingUploadsViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithProfessionalApplyView()
{
    // The replacing twin of navigateToProfessionalApplyView; route and arguments must stay the
    // same in both.
    return replace(Routes::professionalApplyView, ProfessionalApplyViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithRoleChooserView()
{
    return replace(Routes::roleChooserView, RoleChooserViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithTodayView()
{
    // The recording gate is not asked here; in this class only the recording page depends on it.
    return replace(Routes::todayView, TodayViewArguments());
}

core::Task<QVariant> NavigatorStateExtension::replaceWithWaitingTherapistView()
{
    // As with the other methods, the returned task carries the navigation's result, and a caller
    // that needs it must await the task.
    return replace(Routes::waitingTherapistView, WaitingTherapistViewArguments());
}
