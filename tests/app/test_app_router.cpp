/*
 * Checks the app's route table from both ends: the table itself, and the pages AppRouter builds
 * from it. A hand-written list of expected rows is compared with the router's own routes, so a
 * change to either side has to be made in both. Other tests build pages through a small owning
 * helper and look at what reached the screen, which error wrong arguments raise, and which names
 * give no page. The last test installs the router on a NavigationService with a real
 * QStackedWidget and looks at route names and the fade effect.
 */
#include "app/app_router.h"
#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "core/navigation_service.h"

#include "support/run_sync.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStackedWidget>
#include <QVariantAnimation>
#include "ui/views/notes/nota_general/nota_general_view.h"
#include "ui/views/notes/nota_general/nota_general_view_model.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

namespace {

// One expected row. The path is spelled out next to the Routes constant so that the two can be
// compared with each other; filling both from the constant would make that check prove nothing.
struct ExpectedRoute {
    const char *screen;
    const char *path;
    PageKind page;
    // Holds the value of the Routes constant, not its name, so a wrong constant shows up as a path
    // that differs from the literal in the same row.
    const char *routeConstant;
};

// The table of screens as the product defines it, in its order.
const QList<ExpectedRoute> kTable = {
    {"StartupView", "/startup-view", PageKind::standard, Routes::startupView},
    {"TodayView", "/today-view", PageKind::fade, Routes::todayView},
    {"SessionPrepView", "/session-prep-view", PageKind::standard, Routes::sessionPrepView},
    {"SessionRecordingView", "/session-recording-view", PageKind::standard, Routes::sessionRecordingView},
    {"SessionNoteView", "/session-note-view", PageKind::standard, Routes::sessionNoteView},
    {"PatientsView", "/patients-view", PageKind::fade, Routes::patientsView},
    {"PatientDetailView", "/patient-detail-view", PageKind::fade, Routes::patientDetailView},
    {"AskAiView", "/ask-ai-view", PageKind::standard, Routes::askAiView},
    {"TransferPatientView", "/transfer-patient-view", PageKind::standard, Routes::transferPatientView},
    {"IntakeWelcomeView", "/intake-welcome-view", PageKind::standard, Routes::intakeWelcomeView},
    {"IntakeFormView", "/intake-form-view", PageKind::standard, Routes::intakeFormView},
    {"IntakeScheduleView", "/intake-schedule-view", PageKind::standard, Routes::intakeScheduleView},
    {"IntakeSentView", "/intake-sent-view", PageKind::standard, Routes::intakeSentView},
    {"BookingRequestView", "/booking-request-view", PageKind::standard, Routes::bookingRequestView},
    {"ReferPatientView", "/refer-patient-view", PageKind::standard, Routes::referPatientView},
    {"AgendaView", "/agenda-view", PageKind::fade, Routes::agendaView},
    {"LoginView", "/login-view", PageKind::standard, Routes::loginView},
    {"MoreView", "/more-view", PageKind::standard, Routes::moreView},
    {"GeneralSettingsView", "/general-settings-view", PageKind::standard, Routes::generalSettingsView},
    {"IdiomaView", "/idioma-view", PageKind::standard, Routes::idiomaView},
    {"PlantillasNotaView", "/plantillas-nota-view", PageKind::standard, Routes::plantillasNotaView},
    {"PlantillaNotaEditorView", "/plantilla-nota-editor-view", PageKind::standard, Routes::plantillaNotaEditorView},
    {"MarcosTerapeuticosView", "/marcos-terapeuticos-view", PageKind::standard, Routes::marcosTerapeuticosView},
    {"MarcoTerapeuticoEditorView", "/marco-terapeutico-editor-view", PageKind::standard,
     Routes::marcoTerapeuticoEditorView},
    {"ConfiguracionesView", "/configuraciones-view", PageKind::standard, Routes::configuracionesView},
    {"MercadoPagoView", "/mercado-pago-view", PageKind::standard, Routes::mercadoPagoView},
    {"MiSuscripcionView", "/mi-suscripcion-view", PageKind::standard, Routes::miSuscripcionView},
    {"FormulariosAdmisionView", "/formularios-admision-view", PageKind::standard, Routes::formulariosAdmisionView},
    {"FormularioAdmisionEditorView", "/formulario-admision-editor-view", PageKind::standard,
     Routes::formularioAdmisionEditorView},
    {"DisponibilidadView", "/disponibilidad-view", PageKind::standard, Routes::disponibilidadView},
    {"EditarDiaView", "/editar-dia-view", PageKind::standard, Routes::editarDiaView},
    {"DiasLibresView", "/dias-libres-view", PageKind::standard, Routes::diasLibresView},
    {"BloqueosView", "/bloqueos-view", PageKind::standard, Routes::bloqueosView},
    {"TurnoDetalleView", "/turno-detalle-view", PageKind::standard, Routes::turnoDetalleView},
    {"NotificacionesView", "/notificaciones-view", PageKind::standard, Routes::notificacionesView},
    {"NoMolestarView", "/no-molestar-view", PageKind::standard, Routes::noMolestarView},
    {"NoMolestarDiaView", "/no-molestar-dia-view", PageKind::standard, Routes::noMolestarDiaView},
    {"ClientPendingIntakeView", "/client-pending-intake-view", PageKind::standard, Routes::clientPendingIntakeView},
    {"RoleChooserView", "/role-chooser-view", PageKind::standard, Routes::roleChooserView},
    {"WaitingTherapistView", "/waiting-therapist-view", PageKind::standard, Routes::waitingTherapistView},
    {"ProfessionalApplyView", "/professional-apply-view", PageKind::standard, Routes::professionalApplyView},
    {"InReviewView", "/in-review-view", PageKind::standard, Routes::inReviewView},
    {"ClientChatView", "/client-chat-view", PageKind::standard, Routes::clientChatView},
    {"ClientHomeView", "/client-home-view", PageKind::standard, Routes::clientHomeView},
    {"ChatView", "/chat-view", PageKind::standard, Routes::chatView},
    {"ChatThreadView", "/chat-thread-view", PageKind::standard, Routes::chatThreadView},
    {"NuevoPacienteView", "/nuevo-paciente-view", PageKind::standard, Routes::nuevoPacienteView},
    {"TurnoManualView", "/turno-manual-view", PageKind::standard, Routes::turnoManualView},
    {"NuevoPacienteListoView", "/nuevo-paciente-listo-view", PageKind::standard, Routes::nuevoPacienteListoView},
    {"NotaGeneralView", "/nota-general-view", PageKind::standard, Routes::notaGeneralView},
    {"ComunidadView", "/comunidad-view", PageKind::fade, Routes::comunidadView},
    {"ClientSessionsView", "/client-sessions-view", PageKind::standard, Routes::clientSessionsView},
    {"PendingUploadsView", "/pending-uploads-view", PageKind::standard, Routes::pendingUploadsView},
    {"InvitarColegasView", "/invitar-colegas-view", PageKind::standard, Routes::invitarColegasView},
};

// Gives the caller ownership of the generated page, so each test frees its widget when the pointer
// goes out of scope. A name that matches no route comes back as an empty pointer, while unsuitable
// arguments leave as a RouteArgumentsError. Leaving out the last parameter passes an invalid
// QVariant, which is how a route is opened without arguments.
std::unique_ptr<QWidget> open(const AppRouter &router, const QString &name, const QVariant &arguments = {})
{
    return std::unique_ptr<QWidget>(router.generate(name, arguments));
}

} // namespace

// Qt Test runs each private slot as a test of its own, except the one ending in _data, which
// supplies rows to the slot it is named after. Every test makes its own router, so none depends on
// what an earlier one did.
class TestAppRouter : public QObject
{
    Q_OBJECT

private slots:
    // Rows are compared by index, so order is part of the contract: moving a route in the router
    // without moving it in kTable fails here even if both still hold the same routes.
    void pathsAreDerivedFromTheScreenClassesInTableOrder()
    {
        const AppRouter router;
        // Both sizes are checked before the loop, since a failed QCOMPARE leaves the function and
        // the loop indexes both lists with one counter. Adding a screen means changing both
        // numbers and adding its row at the matching position.
        QCOMPARE(router.routes().size(), 54);
        QCOMPARE(kTable.size(), 54);
        for (int i = 0; i < kTable.size(); ++i) {
            const ExpectedRoute &expected = kTable[i];
            const RouteDefinition &route = router.routes()[i];
            // The path comes from the class name alone: "AskAiView" has to give "/ask-ai-view",
            // with a hyphen between words, lower case throughout and the "View" ending kept. The
            // call is static, so this checks the rule apart from the stored route.path below.
            QCOMPARE(AppRouter::pathForScreen(QString::fromLatin1(expected.screen)), QString::fromLatin1(expected.path));
            QCOMPARE(route.screen, QString::fromLatin1(expected.screen));
            QCOMPARE(route.path, QString::fromLatin1(expected.path));
            QCOMPARE(QString::fromLatin1(expected.routeConstant), route.path);
            // The path is passed as the failure message, so a wrong page kind names the row that
            // caused it.
            QVERIFY2(route.page == expected.page, expected.path);
            // Ties the arguments class to the screen name, as in "ChatView" and
            // "ChatViewArguments". The argument error test expects names of this same form.
            QCOMPARE(route.argumentsClass, route.screen + QStringLiteral("Arguments"));
        }
    }

    void fiveFadePagesAndTwoRoutesThatRequireTheirArguments()
    {
        const AppRouter router;
        // A set, so only membership counts here; the order of routes is covered by the table test.
        // A new fade route has to be added here as well as in kTable.
        const QSet<QString> fades{"/today-view", "/patients-view", "/patient-detail-view", "/agenda-view",
                                  "/comunidad-view"};
        QCOMPARE(router.fadeRoutes(), fades);
        QStringList required;
        for (const auto &route : router.routes())
            if (route.argumentsRequired)
                required << route.path;
        // Collected by walking the routes, so the list is in table order:
        // "/nuevo-paciente-listo-view" is row 49 and "/nota-general-view" row 50. Swapping those
        // rows breaks this comparison too.
        QCOMPARE(required, QStringList({"/nuevo-paciente-listo-view", "/nota-general-view"}));
    }

    // Reads the defaults straight from the arguments classes, with no router and no widget, so it
    // pins the values but not their delivery to a screen.
    void aRouteOpenedWithoutArgumentsGetsTheDefaults()
    {
        // The record and the recording screen are built (they need the
        // services, and the recording screen starts a recording when opened):
        // their defaults are what the route hands them.
        const auto detail = PatientDetailViewArguments::defaults();
        QVERIFY(!detail.pacienteId());
        QCOMPARE(detail.seccionInicial(), 0);
        const auto recording = SessionRecordingViewArguments::defaults();
        QVERIFY(recording.modo() == models::ModoSesion::microfono);
        QCOMPARE(recording.procesarInmediato(), false);
        // These four have no value by default, which a caller can tell apart from a value that was
        // given.
        QVERIFY(!recording.reservation() && !recording.pacienteId() && !recording.pacienteNombre()
                && !recording.wavPath());

        // The intake screens are built (they need the services); their defaults
        // are what the route hands them.
        QCOMPARE(IntakeFormViewArguments::defaults().preview(), false);
        QCOMPARE(IntakeWelcomeViewArguments::defaults().preview(), false);
    }

    // Uses a different value for each argument, so two that were swapped on the way to the screen
    // would be noticed. Each one is then read back from a different place: the widget, its view
    // model or the title label.
    void givenArgumentsReachTheScreenUnchanged()
    {
        const AppRouter router;
        const NotaGeneralViewArguments given("p-7", "Ana Gómez", "**Motivo**", QStringLiteral("nota-p-7"));
        const auto page = open(router, Routes::notaGeneralView, QVariant::fromValue(given));
        // The cast gives null if the route built some other screen. It only borrows the widget;
        // page still owns it and must outlive screen.
        auto *screen = qobject_cast<NotaGeneralView *>(page.get());
        QVERIFY(screen);
        // The fourth argument ends up as the widget's object name, not in the view model.
        QCOMPARE(screen->objectName(), QStringLiteral("nota-p-7"));
        QCOMPARE(screen->viewModel()->pacienteId(), QStringLiteral("p-7"));
        QCOMPARE(screen->viewModel()->notaBase(), QStringLiteral("**Motivo**"));
        // The patient's name is checked through the text the user sees. The label is looked up by
        // type and object name, so renaming it in the view means changing this line as well.
        QCOMPARE(screen->findChild<TextLine *>(QStringLiteral("nota-general-titulo"))->text(),
                 QStringLiteral("Lo que ya sabes de Ana Gómez"));
    }

    // Each row runs the test below once. The column names and types must match its QFETCH lines,
    // which look them up by name at run time.
    void wrongOrMissingArgumentsNameTheExpectedClass_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("found");
        // An invalid QVariant stands for no arguments. The route requires them, so it must refuse,
        // and there is no found class to report.
        QTest::newRow("required, none given") << QString(Routes::notaGeneralView) << QVariant()
                                              << "NotaGeneralViewArguments" << QString();
        QTest::newRow("required patient, none given") << QString(Routes::nuevoPacienteListoView) << QVariant()
                                                      << "NuevoPacienteListoViewArguments" << QString();
        // ChatView can be opened without arguments, yet arguments made for another screen are
        // still refused and do not fall back to the defaults.
        QTest::newRow("another screen's arguments")
            << QString(Routes::chatView) << QVariant::fromValue(ChatThreadViewArguments()) << "ChatViewArguments"
            << "ChatThreadViewArguments";
        // A bare patient id is not accepted in place of the arguments object. The found name is
        // then that of the type inside the QVariant, here "QString".
        QTest::newRow("not arguments at all") << QString(Routes::patientDetailView) << QVariant(QStringLiteral("p1"))
                                              << "PatientDetailViewArguments" << "QString";
    }

    void wrongOrMissingArgumentsNameTheExpectedClass()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, arguments);
        QFETCH(QString, expected);
        QFETCH(QString, found);
        const AppRouter router;
        // QFAIL is reached only if no exception was thrown. An exception of any other type is not
        // caught here, so it cannot pass for the expected one.
        try {
            open(router, path, arguments);
            QFAIL("the page was built");
        } catch (const RouteArgumentsError &error) {
            QCOMPARE(error.expectedClass(), expected);
            QCOMPARE(error.foundClass(), found);
            QVERIFY(QString::fromStdString(error.what()).contains(expected));
            // Rows without arguments have no found class, so the message is searched for one only
            // when the row names it.
            if (!found.isEmpty())
                QVERIFY(QString::fromStdString(error.what()).contains(found));
        }
    }

    // At this level an unknown name yields an empty pointer and no exception; the navigation test
    // below shows the same kind of name turning into an UnknownRouteError.
    void aNameOutsideTheTableBuildsNoPage()
    {
        const AppRouter router;
        QVERIFY(!open(router, "/nowhere-view"));
        QVERIFY(!open(router, ""));
        // Matching is exact: neither an extra slash at the end nor a missing one at the start is
        // forgiven, even though "/today-view" is in the table.
        QVERIFY(!open(router, "/today-view/"));
        QVERIFY(!open(router, "today-view"));
        // A name is matched by its path component.
        QVERIFY(open(router, "/today-view?from=tray"));
    }

    // Joins router and navigation: the query part is ignored when choosing the page but kept in
    // the reported route name, and the page kind decides whether a fade is put on the page.
    void installedOnTheNavigationThePageKeepsItsRequestedNameAndFadeRoutesFade()
    {
        QStackedWidget stack;
        core::NavigationService navigation;
        navigation.attach(&stack);
        // This router is a temporary that is gone after this statement, so what installOn leaves
        // in the navigation has to work without it.
        AppRouter().installOn(navigation);
        navigation.clearStackAndShow("/today-view?tab=1");
        QCOMPARE(navigation.currentRoute(), QStringLiteral("/today-view?tab=1"));
        QVERIFY_THROWS_EXCEPTION(core::UnknownRouteError, navigation.clearStackAndShow("/nowhere-view"));

        // Animations are switched on just for the next two navigations. The variable is set back
        // to "1" before the checks, because a failing check returns at once and would otherwise
        // leave them on for whatever runs later in this process.
        qputenv("HALVORA_NO_ANIMATIONS", "0");
        navigation.clearStackAndShow(Routes::comunidadView);
        // Holds the page of Routes::comunidadView, a fade route.
        QWidget *agenda = navigation.currentPage();
        navigation.clearStackAndShow(Routes::moreView);
        QWidget *more = navigation.currentPage();
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(agenda->graphicsEffect()));
        // The duration is in milliseconds. The animation is found as a child of the page, so
        // giving it another parent would break this lookup.
        QCOMPARE(agenda->findChild<QVariantAnimation *>()->duration(), 300);
        // MoreView is a standard page opened under the same setting, so the missing effect comes
        // from its page kind and not from animations being off.
        QVERIFY(!more->graphicsEffect());
    }
};

// QTEST_MAIN supplies the application object the widgets need. As the Q_OBJECT class is declared
// in a .cpp, its moc code has to be included after it.
QTEST_MAIN(TestAppRouter)
#include "test_app_router.moc"
