/*
 * Gives the screen paths as compile-time string constants, so that a mistyped name fails to
 * compile where a mistyped literal would go unnoticed until run time. Nothing here registers a
 * screen or ties a path to its class: the strings are plain text, and renaming a class leaves its
 * path as it was. Each path is a single segment starting with "/" and ending in "-view", and no
 * path is the beginning of another.
 */
#pragma once

// The path of every screen: "/" followed by the screen class in kebab case.
// Code that shows a screen by path (tabs, the desktop shell, sign-out) names it
// through these; the typed navigation methods use them too.
namespace Routes {

// Being inline, each array is one object shared by all the sources that include this header, and
// being constexpr it is ready before any dynamic initialisation runs. These are char arrays, so ==
// between two of them compares addresses; compare the text through a string type instead.
inline constexpr char startupView[] = "/startup-view";
inline constexpr char todayView[] = "/today-view";
inline constexpr char sessionPrepView[] = "/session-prep-view";
inline constexpr char sessionRecordingView[] = "/session-recording-view";
inline constexpr char sessionNoteView[] = "/session-note-view";
inline constexpr char patientsView[] = "/patients-view";
// The path is fixed text with no placeholder for a patient, so whatever the screen needs to know
// has to reach it by another way than this constant.
inline constexpr char patientDetailView[] = "/patient-detail-view";
// Each capital in the constant starts a new word in the path, so "Ai" stays together: askAiView
// gives "ask-ai", not "ask-a-i".
inline constexpr char askAiView[] = "/ask-ai-view";
inline constexpr char transferPatientView[] = "/transfer-patient-view";
inline constexpr char intakeWelcomeView[] = "/intake-welcome-view";
inline constexpr char intakeFormView[] = "/intake-form-view";
inline constexpr char intakeScheduleView[] = "/intake-schedule-view";
inline constexpr char intakeSentView[] = "/intake-sent-view";
inline constexpr char bookingRequestView[] = "/booking-request-view";
inline constexpr char referPatientView[] = "/refer-patient-view";
inline constexpr char agendaView[] = "/agenda-view";
inline constexpr char loginView[] = "/login-view";
inline constexpr char moreView[] = "/more-view";
inline constexpr char generalSettingsView[] = "/general-settings-view";
inline constexpr char idiomaView[] = "/idioma-view";
// The plural and singular forms are distinct paths: "plantillas-nota" here,
// "plantilla-nota-editor" on the next line. The marcos and formularios pairs below differ in the
// same way.
inline constexpr char plantillasNotaView[] = "/plantillas-nota-view";
inline constexpr char plantillaNotaEditorView[] = "/plantilla-nota-editor-view";
inline constexpr char marcosTerapeuticosView[] = "/marcos-terapeuticos-view";
inline constexpr char marcoTerapeuticoEditorView[] = "/marco-terapeutico-editor-view";
inline constexpr char configuracionesView[] = "/configuraciones-view";
inline constexpr char mercadoPagoView[] = "/mercado-pago-view";
inline constexpr char miSuscripcionView[] = "/mi-suscripcion-view";
inline constexpr char formulariosAdmisionView[] = "/formularios-admision-view";
inline constexpr char formularioAdmisionEditorView[] = "/formulario-admision-editor-view";
inline constexpr char disponibilidadView[] = "/disponibilidad-view";
inline constexpr char editarDiaView[] = "/editar-dia-view";
inline constexpr char diasLibresView[] = "/dias-libres-view";
inline constexpr char bloqueosView[] = "/bloqueos-view";
inline constexpr char turnoDetalleView[] = "/turno-detalle-view";
inline constexpr char notificacionesView[] = "/notificaciones-view";
inline constexpr char noMolestarView[] = "/no-molestar-view";
inline constexpr char noMolestarDiaView[] = "/no-molestar-dia-view";
inline constexpr char clientPendingIntakeView[] = "/client-pending-intake-view";
inline constexpr char roleChooserView[] = "/role-chooser-view";
inline constexpr char waitingTherapistView[] = "/waiting-therapist-view";
inline constexpr char professionalApplyView[] = "/professional-apply-view";
inline constexpr char inReviewView[] = "/in-review-view";
inline constexpr char clientChatView[] = "/client-chat-view";
inline constexpr char clientHomeView[] = "/client-home-view";
// The leading slash keeps this apart from "/client-chat-view", which ends in "chat-view" but not
// in "/chat-view".
inline constexpr char chatView[] = "/chat-view";
inline constexpr char chatThreadView[] = "/chat-thread-view";
inline constexpr char nuevoPacienteView[] = "/nuevo-paciente-view";
inline constexpr char turnoManualView[] = "/turno-manual-view";
inline constexpr char nuevoPacienteListoView[] = "/nuevo-paciente-listo-view";
inline constexpr char notaGeneralView[] = "/nota-general-view";
inline constexpr char comunidadView[] = "/comunidad-view";
inline constexpr char clientSessionsView[] = "/client-sessions-view";
inline constexpr char pendingUploadsView[] = "/pending-uploads-view";
inline constexpr char invitarColegasView[] = "/invitar-colegas-view";

} // namespace Routes
