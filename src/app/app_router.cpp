/*
 * Keeps the table of routes and turns a route name plus a QVariant of arguments into a screen
 * widget. The constructor fills the table through add(), which writes two lists in step: _entries,
 * with the builder, argument type and defaults that lookups need, and _routes, with the bare
 * definitions that fadeRoutes() reads. generate() matches a request by its path, checks its
 * arguments or puts the route's defaults in their place, and then runs the builder made by
 * screen(), which relies on that check. installOn() hands the navigation service copies of the
 * router, so routes have to be registered before it is called.
 */
#include "app/app_router.h"

#include "routing/route_arguments.h"
#include "core/navigation_service.h"
#include "ui/views/agenda/agenda/agenda_view.h"
#include "ui/views/assistant/ask_ai/ask_ai_view.h"
#include "ui/views/availability/bloqueos/bloqueos_view.h"
#include "ui/views/agenda/booking_request/booking_request_view.h"
#include "ui/views/availability/dias_libres/dias_libres_view.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view.h"
#include "ui/views/availability/no_molestar/no_molestar_view.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view.h"
#include "ui/views/availability/editar_dia/editar_dia_view.h"
#include "ui/views/chat/chat/chat_view.h"
#include "ui/views/patient_side/client_chat/client_chat_view.h"
#include "ui/views/patient_side/client_home/client_home_view.h"
#include "ui/views/patient_side/client_pending_intake/client_pending_intake_view.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view.h"
#include "ui/views/patient_side/intake_sent/intake_sent_view.h"
#include "ui/views/chat/chat_thread/chat_thread_view.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view.h"
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view.h"
#include "ui/views/session/login/login_view.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_view.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_view.h"
#include "ui/views/notes/nota_general/nota_general_view.h"
#include "ui/views/notes/nota_general/nota_general_view_model.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_view.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_view.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_viewmodel.h"
#include "ui/views/recording/pending_uploads/pending_uploads_view.h"
#include "ui/views/patients/patient_detail/patient_detail_view.h"
#include "ui/views/patients/refer_patient/refer_patient_view.h"
#include "ui/views/patients/transfer_patient/transfer_patient_view.h"
#include "ui/views/patients/patients/patients_view.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_view.h"
#include "ui/views/session/in_review/in_review_view.h"
#include "ui/views/patient_side/intake_form/intake_form_view.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view.h"
#include "ui/views/session/professional_apply/professional_apply_view.h"
#include "ui/views/session/role_chooser/role_chooser_view.h"
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/today/session_prep/session_prep_view.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/shell/startup/startup_view.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_view.h"
#include "ui/views/agenda/turno_manual/turno_manual_view.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view.h"
#include "ui/views/account/more/more_view.h"
#include "ui/views/account/general_settings/general_settings_view.h"
#include "ui/views/account/idioma/idioma_view.h"
#include "ui/views/account/configuraciones/configuraciones_view.h"
#include "ui/views/account/invitar_colegas/invitar_colegas_view.h"
#include "ui/views/account/comunidad/comunidad_view.h"
#include "ui/views/account/mercado_pago/mercado_pago_view.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view.h"
#include "ui/views/account/notificaciones/notificaciones_view.h"
#include "ui/views/today/today/today_view.h"

#include <QWidget>

namespace {

// An empty class name is how generate() reports that no arguments came at all. The error then ends
// in "but none was given", and for a wrong type such as QString it ends in "but got QString".
QString describeFound(const QString &found)
{
    return found.isEmpty() ? QStringLiteral("none was given") : QStringLiteral("got ") + found;
}

// Asks only whether the static call Arguments::defaults() compiles, not what it returns. The
// function has to return an Arguments object itself: generate() compares the type of passed
// arguments but not of stored defaults, and the builder reads both as Arguments.
template<class Arguments>
concept HasDefaults = requires { Arguments::defaults(); };

// A screen built from its route's argument object; the key becomes its objectName.
template<class Arguments, class Build>
AppRouter::ScreenBuilder screen(Build build)
{
    // The builder is stored in the table long after screen() has returned, so the callable is
    // captured by value. The explicit return type lets every screen's own pointer type come out as
    // QWidget *. The path parameter goes unused because the route is already settled when the
    // builder runs.
    return [build](const QString &, const QVariant &arguments) -> QWidget * {
        // Dereferenced without a test because generate() passes on either a variant whose type
        // equals the entry's or the route's own defaults. Code that calls a builder by another way
        // has to make the same check first.
        const Arguments &typed = *routeArgumentsIn<Arguments>(arguments);
        QWidget *widget = build(typed);
        // Without a key the widget keeps whatever objectName it was built with.
        if (typed.key())
            widget->setObjectName(*typed.key());
        return widget;
    };
}

} // namespace

// The three-argument arg() fills all the markers in one pass, so a path that itself contains "%2"
// is left as it is, which chained calls would not guarantee. The base class is initialised before
// the members, which is why the message is made from the parameters and not from _path and its
// neighbours. The same three values are also kept apart from the text.
RouteArgumentsError::RouteArgumentsError(const QString &path, const QString &expectedClass, const QString &foundClass)
    : std::invalid_argument(QStringLiteral("The route %1 expects %2, but %3")
                                .arg(path, expectedClass, describeFound(foundClass))
                                .toStdString()),
      _path(path),
      _expectedClass(expectedClass),
      _foundClass(foundClass)
{
}

// Registers one route. It does not look for an earlier entry with the same path, and lookups stop
// at the first match, so a second registration of a path would be stored but not opened. Arguments
// must be the type that the builder was made for, because it is the type recorded here that
// generate() checks.
template<class Arguments>
void AppRouter::add(const char *screen, PageKind page, ScreenBuilder build)
{
    Entry entry;
    entry.definition.screen = QString::fromLatin1(screen);
    // The path comes from the screen name alone, so changing the string in a registration also
    // changes the route: "TodayView" is reached as "/today-view", and callers that use the old
    // path would get no page.
    entry.definition.path = pathForScreen(entry.definition.screen);
    entry.definition.page = page;
    // The class name serves as text for error messages; the comparison in generate() uses the meta
    // type stored next.
    entry.definition.argumentsClass = QString::fromLatin1(Arguments::className);
    entry.argumentsType = QMetaType::fromType<Arguments>();
    // It has to be "if constexpr", since the call to defaults() would not compile for an argument
    // type that lacks it. For such a type entry.defaults stays an invalid QVariant, which is the
    // mark of "no defaults" throughout the router.
    if constexpr (HasDefaults<Arguments>)
        entry.defaults = QVariant::fromValue(Arguments::defaults());
    // Read after the defaults have been filled in; placed earlier, it would mark every route as
    // requiring arguments.
    entry.definition.argumentsRequired = !entry.defaults.isValid();
    // Checked before the move below, after which build can no longer be relied on to hold the
    // callable. The check is compiled out of release builds.
    Q_ASSERT(build);
    entry.build = std::move(build);
    // The definition is copied into _routes first, because the next line moves the whole entry
    // away and would leave the definition's strings unspecified.
    _routes.append(entry.definition);
    _entries.append(std::move(entry));
}

// Each registration names its argument type twice, in add<> and in screen<>, and the two must
// agree. ScreenBuilder hides the type, so a mismatch would still compile: generate() would accept
// the type given to add<>, and the builder would then try to read the one given to screen<>. The
// order of the registrations has no effect on lookups as long as the paths differ.
AppRouter::AppRouter()
{
    using P = PageKind;
    add<StartupViewArguments>("StartupView", P::standard,
                              screen<StartupViewArguments>([](const StartupViewArguments &) { return new StartupView; }));
    add<TodayViewArguments>("TodayView", P::fade,
                            screen<TodayViewArguments>([](const TodayViewArguments &) { return new TodayView; }));
    add<SessionPrepViewArguments>("SessionPrepView", P::standard,
                                  screen<SessionPrepViewArguments>([](const SessionPrepViewArguments &a) {
                                      return new SessionPrepView(a.reservation());
                                  }));
    // The view is given the whole argument object rather than single values taken out of it, so
    // the choice of what to use is made in the view and not here.
    add<SessionRecordingViewArguments>("SessionRecordingView", P::standard,
                                       screen<SessionRecordingViewArguments>([](const SessionRecordingViewArguments &a) {
                                           return new SessionRecordingView(a);
                                       }));
    add<SessionNoteViewArguments>("SessionNoteView", P::standard,
                                  screen<SessionNoteViewArguments>([](const SessionNoteViewArguments &a) {
                                      return new SessionNoteView(a.sesionId());
                                  }));
    add<PatientsViewArguments>("PatientsView", P::fade,
                               screen<PatientsViewArguments>([](const PatientsViewArguments &) { return new PatientsView; }));
    // The page kind belongs to the route and not to its arguments: fadeRoutes() lists this path
    // once, whichever patient or initial section is asked for.
    add<PatientDetailViewArguments>("PatientDetailView", P::fade,
                                    screen<PatientDetailViewArguments>([](const PatientDetailViewArguments &a) {
                                        return new PatientDetailView(a.pacienteId(), a.seccionInicial());
                                    }));
    add<AskAiViewArguments>("AskAiView", P::standard,
                            screen<AskAiViewArguments>([](const AskAiViewArguments &a) { return new AskAiView(a.pacienteId()); }));
    // A builder that ignores its argument object still depends on the check in generate(): an
    // object of another type throws before the screen is made, and a key in the right one still
    // becomes the objectName.
    add<TransferPatientViewArguments>("TransferPatientView", P::standard,
                                      screen<TransferPatientViewArguments>([](const TransferPatientViewArguments &) {
                                          return new TransferPatientView;
                                      }));
    add<IntakeWelcomeViewArguments>("IntakeWelcomeView", P::standard,
                                    screen<IntakeWelcomeViewArguments>([](const IntakeWelcomeViewArguments &a) {
                                        return new IntakeWelcomeView(a.preview());
                                    }));
    add<IntakeFormViewArguments>("IntakeFormView", P::standard,
                                 screen<IntakeFormViewArguments>([](const IntakeFormViewArguments &a) {
                                     return new IntakeFormView(a.preview());
                                 }));
    add<IntakeScheduleViewArguments>("IntakeScheduleView", P::standard,
                                     screen<IntakeScheduleViewArguments>([](const IntakeScheduleViewArguments &) {
                                         return new IntakeScheduleView;
                                     }));
    add<IntakeSentViewArguments>("IntakeSentView", P::standard,
                                 screen<IntakeSentViewArguments>([](const IntakeSentViewArguments &) {
                                     return new IntakeSentView;
                                 }));
    add<BookingRequestViewArguments>("BookingRequestView", P::standard,
                                     screen<BookingRequestViewArguments>([](const BookingRequestViewArguments &a) {
                                         return new BookingRequestView(a.reservation());
                                     }));
    add<ReferPatientViewArguments>("ReferPatientView", P::standard,
                                   screen<ReferPatientViewArguments>([](const ReferPatientViewArguments &) {
                                       return new ReferPatientView;
                                   }));
    add<AgendaViewArguments>("AgendaView", P::fade,
                             screen<AgendaViewArguments>([](const AgendaViewArguments &) { return new AgendaView; }));
    // This page comes from a static function instead of a constructor call, which works because
    // screen() needs nothing more than a result that converts to QWidget *.
    add<LoginViewArguments>("LoginView", P::standard,
                            screen<LoginViewArguments>([](const LoginViewArguments &) { return LoginView::createPage(); }));
    add<MoreViewArguments>("MoreView", P::standard,
                           screen<MoreViewArguments>([](const MoreViewArguments &) { return new MoreView; }));
    add<GeneralSettingsViewArguments>("GeneralSettingsView", P::standard,
                                      screen<GeneralSettingsViewArguments>([](const GeneralSettingsViewArguments &) {
                                          return new GeneralSettingsView;
                                      }));
    add<IdiomaViewArguments>("IdiomaView", P::standard,
                             screen<IdiomaViewArguments>([](const IdiomaViewArguments &) { return new IdiomaView; }));
    add<PlantillasNotaViewArguments>("PlantillasNotaView", P::standard,
                    screen<PlantillasNotaViewArguments>([](const PlantillasNotaViewArguments &) { return new PlantillasNotaView; }));
    // Arguments reach the view by position, so a change to the order of the constructor's
    // parameters has to be repeated here. The compiler will not notice a swap between values of
    // convertible types.
    add<PlantillaNotaEditorViewArguments>("PlantillaNotaEditorView", P::standard,
                    screen<PlantillaNotaEditorViewArguments>([](const PlantillaNotaEditorViewArguments &arguments) {
                        return new PlantillaNotaEditorView(arguments.plantillaId(), arguments.estiloEstandar());
                    }));
    add<MarcosTerapeuticosViewArguments>("MarcosTerapeuticosView", P::standard,
                    screen<MarcosTerapeuticosViewArguments>([](const MarcosTerapeuticosViewArguments &) { return new MarcosTerapeuticosView; }));
    add<MarcoTerapeuticoEditorViewArguments>("MarcoTerapeuticoEditorView", P::standard,
                    screen<MarcoTerapeuticoEditorViewArguments>([](const MarcoTerapeuticoEditorViewArguments &arguments) {
                        return new MarcoTerapeuticoEditorView(arguments.marcoId(), arguments.enfoqueEstandar());
                    }));
    add<ConfiguracionesViewArguments>("ConfiguracionesView", P::standard,
                                      screen<ConfiguracionesViewArguments>([](const ConfiguracionesViewArguments &) {
                                          return new ConfiguracionesView;
                                      }));
    add<MercadoPagoViewArguments>("MercadoPagoView", P::standard,
                                  screen<MercadoPagoViewArguments>([](const MercadoPagoViewArguments &) {
                                      return new MercadoPagoView;
                                  }));
    add<MiSuscripcionViewArguments>("MiSuscripcionView", P::standard,
                                    screen<MiSuscripcionViewArguments>([](const MiSuscripcionViewArguments &) {
                                        return new MiSuscripcionView;
                                    }));
    add<FormulariosAdmisionViewArguments>("FormulariosAdmisionView", P::standard,
                    screen<FormulariosAdmisionViewArguments>([](const FormulariosAdmisionViewArguments &) {
                        return new FormulariosAdmisionView;
                    }));
    add<FormularioAdmisionEditorViewArguments>(
        "FormularioAdmisionEditorView", P::standard,
        screen<FormularioAdmisionEditorViewArguments>([](const FormularioAdmisionEditorViewArguments &arguments) {
            // Only formularioId is taken from the route; if Params has further fields, they keep
            // what their own declaration gives them.
            FormularioAdmisionEditorView::Params params;
            params.formularioId = arguments.formularioId();
            return new FormularioAdmisionEditorView(params);
        }));
    add<DisponibilidadViewArguments>(
        "DisponibilidadView", P::standard,
        screen<DisponibilidadViewArguments>([](const DisponibilidadViewArguments &) { return new DisponibilidadView; }));
    add<EditarDiaViewArguments>(
        "EditarDiaView", P::standard,
        screen<EditarDiaViewArguments>([](const EditarDiaViewArguments &) { return new EditarDiaView; }));
    add<DiasLibresViewArguments>(
        "DiasLibresView", P::standard,
        screen<DiasLibresViewArguments>([](const DiasLibresViewArguments &) { return new DiasLibresView; }));
    add<BloqueosViewArguments>(
        "BloqueosView", P::standard,
        screen<BloqueosViewArguments>([](const BloqueosViewArguments &) { return new BloqueosView; }));
    add<TurnoDetalleViewArguments>("TurnoDetalleView", P::standard,
                                   screen<TurnoDetalleViewArguments>([](const TurnoDetalleViewArguments &) { return new TurnoDetalleView; }));
    add<NotificacionesViewArguments>("NotificacionesView", P::standard,
                                     screen<NotificacionesViewArguments>([](const NotificacionesViewArguments &) {
                                         return new NotificacionesView;
                                     }));
    add<NoMolestarViewArguments>(
        "NoMolestarView", P::standard,
        screen<NoMolestarViewArguments>([](const NoMolestarViewArguments &) { return new NoMolestarView; }));
    add<NoMolestarDiaViewArguments>(
        "NoMolestarDiaView", P::standard,
        screen<NoMolestarDiaViewArguments>([](const NoMolestarDiaViewArguments &) { return new NoMolestarDiaView; }));
    add<ClientPendingIntakeViewArguments>("ClientPendingIntakeView", P::standard,
                    screen<ClientPendingIntakeViewArguments>([](const ClientPendingIntakeViewArguments &) {
                        return new ClientPendingIntakeView;
                    }));
    add<RoleChooserViewArguments>("RoleChooserView", P::standard,
                    screen<RoleChooserViewArguments>([](const RoleChooserViewArguments &) { return new RoleChooserView; }));
    add<WaitingTherapistViewArguments>("WaitingTherapistView", P::standard,
                    screen<WaitingTherapistViewArguments>([](const WaitingTherapistViewArguments &) { return new WaitingTherapistView; }));
    add<ProfessionalApplyViewArguments>("ProfessionalApplyView", P::standard,
                    screen<ProfessionalApplyViewArguments>([](const ProfessionalApplyViewArguments &) { return new ProfessionalApplyView; }));
    add<InReviewViewArguments>("InReviewView", P::standard,
                    screen<InReviewViewArguments>([](const InReviewViewArguments &) { return new InReviewView; }));
    add<ClientChatViewArguments>("ClientChatView", P::standard,
                    screen<ClientChatViewArguments>([](const ClientChatViewArguments &) { return new ClientChatView; }));
    add<ClientHomeViewArguments>("ClientHomeView", P::standard,
                    screen<ClientHomeViewArguments>([](const ClientHomeViewArguments &) { return new ClientHomeView; }));
    add<ChatViewArguments>("ChatView", P::standard,
                           screen<ChatViewArguments>([](const ChatViewArguments &) { return new ChatView; }));
    add<ChatThreadViewArguments>("ChatThreadView", P::standard,
                                 screen<ChatThreadViewArguments>([](const ChatThreadViewArguments &arguments) {
                                     return new ChatThreadView(arguments.reservationId(), arguments.conversationId());
                                 }));
    add<NuevoPacienteViewArguments>("NuevoPacienteView", P::standard,
                                     screen<NuevoPacienteViewArguments>(
                                         [](const NuevoPacienteViewArguments &) { return new NuevoPacienteView; }));
    add<TurnoManualViewArguments>("TurnoManualView", P::standard,
                                  screen<TurnoManualViewArguments>([](const TurnoManualViewArguments &) { return new TurnoManualView; }));
    // The view model is created here and its pointer goes to the view alone; neither the builder
    // nor the router keeps it, so nothing on this side will delete it. The four summaries in
    // braces are matched by position: sessions, reminders, notes, then the general note.
    add<NuevoPacienteListoViewArguments>("NuevoPacienteListoView", P::standard,
                                         screen<NuevoPacienteListoViewArguments>([](const NuevoPacienteListoViewArguments &a) {
                                             return new NuevoPacienteListoView(
                                                 new NuevoPacienteListoViewModel(a.paciente()),
                                                 {a.sesionesResumen(), a.recordatoriosResumen(), a.notasResumen(),
                                                  a.notaGeneralResumen()});
                                         }));
    // The arguments are split between two objects: the patient's id and the initial note go to the
    // view model, while the patient's name goes straight to the view. As above, the router keeps
    // no pointer to the model.
    add<NotaGeneralViewArguments>("NotaGeneralView", P::standard,
                                  screen<NotaGeneralViewArguments>([](const NotaGeneralViewArguments &a) {
                                      return new NotaGeneralView(
                                          new NotaGeneralViewModel(a.pacienteId(), a.notaInicial()), a.nombrePaciente());
                                  }));
    add<ComunidadViewArguments>("ComunidadView", P::fade,
                                screen<ComunidadViewArguments>([](const ComunidadViewArguments &) { return new ComunidadView; }));
    add<ClientSessionsViewArguments>("ClientSessionsView", P::standard,
                    screen<ClientSessionsViewArguments>([](const ClientSessionsViewArguments &) {
                        return new ClientSessionsView;
                    }));
    add<PendingUploadsViewArguments>("PendingUploadsView", P::standard,
                    screen<PendingUploadsViewArguments>([](const PendingUploadsViewArguments &) { return new PendingUploadsView; }));
    add<InvitarColegasViewArguments>("InvitarColegasView", P::standard,
                                     screen<InvitarColegasViewArguments>([](const InvitarColegasViewArguments &) {
                                         return new InvitarColegasView;
                                     }));
}

// Turns a class name into a path by putting a dash before each capital after the first character
// and lowering the case: "SessionNoteView" becomes "/session-note-view". An empty name gives "/".
QString AppRouter::pathForScreen(QStringView screenClass)
{
    QString path = QStringLiteral("/");
    for (qsizetype i = 0; i < screenClass.size(); ++i) {
        const QChar c = screenClass[i];
        // The test on i keeps the leading capital from producing "/-session". Capitals in a row
        // are split one by one, so "AIView" would become "/a-i-view", while "AskAiView" gives
        // "/ask-ai-view". Digits are not upper case and get no dash.
        if (c.isUpper() && i > 0)
            path += QLatin1Char('-');
        path += c.toLower();
    }
    return path;
}

// Collects the paths registered with PageKind::fade, in the exact form pathForScreen() gave them,
// without query or fragment. The set is built afresh on each call and does not follow later
// changes to the table.
QSet<QString> AppRouter::fadeRoutes() const
{
    QSet<QString> paths;
    for (const auto &route : _routes)
        if (route.page == PageKind::fade)
            paths.insert(route.path);
    return paths;
}

// Has three outcomes that callers must tell apart: a widget when the route and its arguments fit,
// a null pointer when no route has the path, and a RouteArgumentsError when the route exists but
// the arguments are missing or of the wrong type. The router does not keep the widget, so it is
// the caller's to place or delete.
QWidget *AppRouter::generate(const QString &name, const QVariant &arguments) const
{
    // The page keeps the name it was opened with; the route is found by the
    // name's path alone.
    qsizetype end = 0;
    // Stops at whichever of the two marks comes first, or at the end of the name. For
    // "/today-view?from=push" it stops at 11, which leaves "/today-view"; an empty name leaves an
    // empty path, which matches no route.
    while (end < name.size() && name[end] != QLatin1Char('?') && name[end] != QLatin1Char('#'))
        ++end;
    const QString path = name.left(end);
    for (const auto &entry : _entries) {
        // The match is exact: "/Today-view" and "/today-view/" both miss the route "/today-view".
        if (entry.definition.path != path)
            continue;
        QVariant resolved = arguments;
        // An invalid QVariant means that no arguments were given, and only then do the defaults
        // apply. A valid variant of the wrong type is refused below and not replaced by them, so a
        // caller's mistake does not open the screen with other data.
        if (!arguments.isValid()) {
            if (!entry.defaults.isValid())
                throw RouteArgumentsError(path, entry.definition.argumentsClass, {});
            resolved = entry.defaults;
        } else if (arguments.metaType() != entry.argumentsType) {
            // The types must be identical. A pointer to the argument class, or a class derived
            // from it, has a different meta type and ends here as well.
            throw RouteArgumentsError(path, entry.definition.argumentsClass,
                                      QString::fromLatin1(arguments.metaType().name()));
        }
        return entry.build(path, resolved);
    }
    return nullptr;
}

// Both lambdas capture a copy of the router, so they stay valid after this object is gone. The
// price is that the service works on a snapshot: a route added afterwards would be unknown to it
// until installOn() is called again.
void AppRouter::installOn(core::NavigationService &navigation) const
{
    navigation.setPageFactory(
        [router = *this](const QString &path, const QVariant &arguments) { return router.generate(path, arguments); });
    // Taken from the same table as the copies, so the set and the page factory agree on the paths.
    navigation.setFadeRoutes(fadeRoutes());
    navigation.setDefaultArguments([router = *this](const QString &path) { return router.defaultArguments(path); });
}

// Compares the path as given and does not cut off a query or fragment as generate() does, so the
// caller has to pass the bare path: "/today-view?from=push" would find nothing here.
QVariant AppRouter::defaultArguments(const QString &path) const
{
    for (const auto &entry : _entries)
        if (entry.definition.path == path)
            return entry.defaults;
    // The same invalid QVariant comes back for an unknown path and for a route that requires
    // arguments, so the result alone does not tell whether the route exists.
    return QVariant();
}
