#include "app/app_router.h"

#include "routing/route_arguments.h"
#include "core/navigation_service.h"
#include "ui/views/agenda/agenda_view.h"
#include "ui/views/ask_ai/ask_ai_view.h"
#include "ui/views/bloqueos/bloqueos_view.h"
#include "ui/views/dias_libres/dias_libres_view.h"
#include "ui/views/disponibilidad/disponibilidad_view.h"
#include "ui/views/editar_dia/editar_dia_view.h"
#include "ui/views/chat/chat_view.h"
#include "ui/views/chat_thread/chat_thread_view.h"
#include "ui/views/formulario_admision_editor/formulario_admision_editor_view.h"
#include "ui/views/formularios_admision/formularios_admision_view.h"
#include "ui/views/login/login_view.h"
#include "ui/views/marco_terapeutico_editor/marco_terapeutico_editor_view.h"
#include "ui/views/marcos_terapeuticos/marcos_terapeuticos_view.h"
#include "ui/views/nota_general/nota_general_view.h"
#include "ui/views/nota_general/nota_general_view_model.h"
#include "ui/views/pending_uploads/pending_uploads_view.h"
#include "ui/views/patient_detail/patient_detail_stand_in.h"
#include "ui/views/patients/patients_view.h"
#include "ui/views/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/views/plantillas_nota/plantillas_nota_view.h"
#include "ui/views/in_review/in_review_view.h"
#include "ui/views/professional_apply/professional_apply_view.h"
#include "ui/views/role_chooser/role_chooser_view.h"
#include "ui/views/session_recording/session_recording_view.h"
#include "ui/views/startup/startup_view.h"
#include "ui/views/turno_detalle/turno_detalle_view.h"
#include "ui/widgets/common/placeholder_page.h"

#include <QWidget>

namespace {

QString describeFound(const QString &found)
{
    return found.isEmpty() ? QStringLiteral("none was given") : QStringLiteral("got ") + found;
}

QWidget *placeholderScreen(const QString &path, const QVariant &arguments)
{
    return new PlaceholderPage(path, arguments);
}

template<class Arguments>
concept HasDefaults = requires { Arguments::defaults(); };

// A screen built from its route's argument object; the key becomes its objectName.
template<class Arguments, class Build>
AppRouter::ScreenBuilder screen(Build build)
{
    return [build](const QString &, const QVariant &arguments) -> QWidget * {
        const Arguments &typed = *routeArgumentsIn<Arguments>(arguments);
        QWidget *widget = build(typed);
        if (typed.key())
            widget->setObjectName(*typed.key());
        return widget;
    };
}

} // namespace

RouteArgumentsError::RouteArgumentsError(const QString &path, const QString &expectedClass, const QString &foundClass)
    : std::invalid_argument(QStringLiteral("The route %1 expects %2, but %3")
                                .arg(path, expectedClass, describeFound(foundClass))
                                .toStdString()),
      _path(path),
      _expectedClass(expectedClass),
      _foundClass(foundClass)
{
}

template<class Arguments>
void AppRouter::add(const char *screen, PageKind page, ScreenBuilder build)
{
    Entry entry;
    entry.definition.screen = QString::fromLatin1(screen);
    entry.definition.path = pathForScreen(entry.definition.screen);
    entry.definition.page = page;
    entry.definition.argumentsClass = QString::fromLatin1(Arguments::className);
    entry.argumentsType = QMetaType::fromType<Arguments>();
    if constexpr (HasDefaults<Arguments>)
        entry.defaults = QVariant::fromValue(Arguments::defaults());
    entry.definition.argumentsRequired = !entry.defaults.isValid();
    // Until a screen is built, its route shows its path.
    entry.build = build ? std::move(build) : ScreenBuilder(&placeholderScreen);
    _routes.append(entry.definition);
    _entries.append(std::move(entry));
}

AppRouter::AppRouter()
{
    using P = PageKind;
    add<StartupViewArguments>("StartupView", P::standard,
                              screen<StartupViewArguments>([](const StartupViewArguments &) { return new StartupView; }));
    add<TodayViewArguments>("TodayView", P::fade);
    add<SessionPrepViewArguments>("SessionPrepView", P::standard);
    add<SessionRecordingViewArguments>("SessionRecordingView", P::standard,
                                       screen<SessionRecordingViewArguments>([](const SessionRecordingViewArguments &a) {
                                           return new SessionRecordingView(a);
                                       }));
    add<SessionNoteViewArguments>("SessionNoteView", P::standard);
    add<PatientsViewArguments>("PatientsView", P::fade,
                               screen<PatientsViewArguments>([](const PatientsViewArguments &) { return new PatientsView; }));
    // Until the patient record is built: the patient's name, the general note and the assistant.
    add<PatientDetailViewArguments>("PatientDetailView", P::fade,
                                    screen<PatientDetailViewArguments>([](const PatientDetailViewArguments &a) {
                                        return new PatientDetailStandIn(a.pacienteId().value_or(QString()));
                                    }));
    add<AskAiViewArguments>("AskAiView", P::standard,
                            screen<AskAiViewArguments>([](const AskAiViewArguments &a) { return new AskAiView(a.pacienteId()); }));
    add<TransferPatientViewArguments>("TransferPatientView", P::standard);
    add<IntakeWelcomeViewArguments>("IntakeWelcomeView", P::standard);
    add<IntakeFormViewArguments>("IntakeFormView", P::standard);
    add<IntakeScheduleViewArguments>("IntakeScheduleView", P::standard);
    add<IntakeSentViewArguments>("IntakeSentView", P::standard);
    add<BookingRequestViewArguments>("BookingRequestView", P::standard);
    add<ReferPatientViewArguments>("ReferPatientView", P::standard);
    add<AgendaViewArguments>("AgendaView", P::fade,
                             screen<AgendaViewArguments>([](const AgendaViewArguments &) { return new AgendaView; }));
    add<LoginViewArguments>("LoginView", P::standard,
                            screen<LoginViewArguments>([](const LoginViewArguments &) { return LoginView::createPage(); }));
    add<MoreViewArguments>("MoreView", P::standard);
    add<GeneralSettingsViewArguments>("GeneralSettingsView", P::standard);
    add<IdiomaViewArguments>("IdiomaView", P::standard);
    add<PlantillasNotaViewArguments>("PlantillasNotaView", P::standard,
                    screen<PlantillasNotaViewArguments>([](const PlantillasNotaViewArguments &) { return new PlantillasNotaView; }));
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
    add<ConfiguracionesViewArguments>("ConfiguracionesView", P::standard);
    add<MercadoPagoViewArguments>("MercadoPagoView", P::standard);
    add<MiSuscripcionViewArguments>("MiSuscripcionView", P::standard);
    add<FormulariosAdmisionViewArguments>("FormulariosAdmisionView", P::standard,
                    screen<FormulariosAdmisionViewArguments>([](const FormulariosAdmisionViewArguments &) {
                        return new FormulariosAdmisionView;
                    }));
    add<FormularioAdmisionEditorViewArguments>(
        "FormularioAdmisionEditorView", P::standard,
        screen<FormularioAdmisionEditorViewArguments>([](const FormularioAdmisionEditorViewArguments &arguments) {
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
    add<NotificacionesViewArguments>("NotificacionesView", P::standard);
    add<NoMolestarViewArguments>("NoMolestarView", P::standard);
    add<NoMolestarDiaViewArguments>("NoMolestarDiaView", P::standard);
    add<ClientPendingIntakeViewArguments>("ClientPendingIntakeView", P::standard);
    add<RoleChooserViewArguments>("RoleChooserView", P::standard,
                    screen<RoleChooserViewArguments>([](const RoleChooserViewArguments &) { return new RoleChooserView; }));
    add<WaitingTherapistViewArguments>("WaitingTherapistView", P::standard);
    add<ProfessionalApplyViewArguments>("ProfessionalApplyView", P::standard,
                    screen<ProfessionalApplyViewArguments>([](const ProfessionalApplyViewArguments &) { return new ProfessionalApplyView; }));
    add<InReviewViewArguments>("InReviewView", P::standard,
                    screen<InReviewViewArguments>([](const InReviewViewArguments &) { return new InReviewView; }));
    add<ClientChatViewArguments>("ClientChatView", P::standard);
    add<ClientHomeViewArguments>("ClientHomeView", P::standard);
    add<ChatViewArguments>("ChatView", P::standard,
                           screen<ChatViewArguments>([](const ChatViewArguments &) { return new ChatView; }));
    add<ChatThreadViewArguments>("ChatThreadView", P::standard,
                                 screen<ChatThreadViewArguments>([](const ChatThreadViewArguments &arguments) {
                                     return new ChatThreadView(arguments.reservationId(), arguments.conversationId());
                                 }));
    add<NuevoPacienteViewArguments>("NuevoPacienteView", P::standard);
    add<TurnoManualViewArguments>("TurnoManualView", P::standard);
    add<NuevoPacienteListoViewArguments>("NuevoPacienteListoView", P::standard);
    add<NotaGeneralViewArguments>("NotaGeneralView", P::standard,
                                  screen<NotaGeneralViewArguments>([](const NotaGeneralViewArguments &a) {
                                      return new NotaGeneralView(
                                          new NotaGeneralViewModel(a.pacienteId(), a.notaInicial()), a.nombrePaciente());
                                  }));
    add<ComunidadViewArguments>("ComunidadView", P::fade);
    add<ClientSessionsViewArguments>("ClientSessionsView", P::standard);
    add<PendingUploadsViewArguments>("PendingUploadsView", P::standard,
                    screen<PendingUploadsViewArguments>([](const PendingUploadsViewArguments &) { return new PendingUploadsView; }));
    add<InvitarColegasViewArguments>("InvitarColegasView", P::standard);
}

QString AppRouter::pathForScreen(QStringView screenClass)
{
    QString path = QStringLiteral("/");
    for (qsizetype i = 0; i < screenClass.size(); ++i) {
        const QChar c = screenClass[i];
        if (c.isUpper() && i > 0)
            path += QLatin1Char('-');
        path += c.toLower();
    }
    return path;
}

QSet<QString> AppRouter::fadeRoutes() const
{
    QSet<QString> paths;
    for (const auto &route : _routes)
        if (route.page == PageKind::fade)
            paths.insert(route.path);
    return paths;
}

QWidget *AppRouter::generate(const QString &name, const QVariant &arguments) const
{
    // The page keeps the name it was opened with; the route is found by the
    // name's path alone.
    qsizetype end = 0;
    while (end < name.size() && name[end] != QLatin1Char('?') && name[end] != QLatin1Char('#'))
        ++end;
    const QString path = name.left(end);
    for (const auto &entry : _entries) {
        if (entry.definition.path != path)
            continue;
        QVariant resolved = arguments;
        if (!arguments.isValid()) {
            if (!entry.defaults.isValid())
                throw RouteArgumentsError(path, entry.definition.argumentsClass, {});
            resolved = entry.defaults;
        } else if (arguments.metaType() != entry.argumentsType) {
            throw RouteArgumentsError(path, entry.definition.argumentsClass,
                                      QString::fromLatin1(arguments.metaType().name()));
        }
        return entry.build(path, resolved);
    }
    return nullptr;
}

void AppRouter::installOn(core::NavigationService &navigation) const
{
    navigation.setPageFactory(
        [router = *this](const QString &path, const QVariant &arguments) { return router.generate(path, arguments); });
    navigation.setFadeRoutes(fadeRoutes());
}
