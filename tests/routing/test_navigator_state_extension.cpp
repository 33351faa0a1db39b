/*
 * Checks that each navigation method listed here opens the right route, with the right arguments,
 * by pushing or by replacing. A table pairs every call with its expected outcome, and one test
 * walks it on a fresh stack per row. The pages are placeholders that keep the arguments they were
 * opened with, so these can be read back from the page on screen. The other tests follow the task
 * a call returns: it stays pending while its page is open and finishes with the value the page
 * closes with, or with none.
 */
#include "app/app_router.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "core/navigation_service.h"
#include "ui/widgets/common/placeholder_page.h"

#include "support/run_sync.h"

#include <QStackedWidget>
#include <QTest>

#include <functional>

using models::ModoSesion;
using models::PacienteListaDto;
using models::ReservationDto;
using testing_support::spinUntil;
using testing_support::start;

namespace {

using Call = std::function<core::Task<QVariant>(NavigatorStateExtension &)>;

// One row of the table: a call on the extension and what the navigation must show afterwards. The
// expected values are written out on their own, not taken from the call, so a method that sends a
// wrong route or a wrong default fails its row.
struct Method {
    // Shown when a check fails. The text up to the first space is the method's name and is what
    // gets counted; a note in brackets after it tells apart two rows of the same method.
    const char *name;
    Call call;
    QString path;
    QVariant arguments;
    // Decides the expected stack size and which of the two sets the name is counted in.
    bool replaces;
};

// Builds a one-hour booking, from 13:00 to 14:00 UTC. A row calls this once for the method and
// once for the expected arguments, so nothing here may vary between calls: with the current time
// in place of the fixed date, the two could differ.
ReservationDto reservation(const QString &id)
{
    ReservationDto::Fields fields;
    fields.id = id;
    fields.startDate = QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC);
    fields.endDate = fields.startDate.addSecs(3600);
    return ReservationDto(fields);
}

// Like the booking above, it gives the same content for the same id, so the patient passed in and
// the one expected compare equal.
PacienteListaDto paciente(const QString &id)
{
    PacienteListaDto::Fields fields;
    fields.id = id;
    fields.nombre = QStringLiteral("Ana");
    return PacienteListaDto(fields);
}

// Wraps the arguments under their own type, so a comparison covers which arguments struct was sent
// as well as its fields.
template<class A>
QVariant v(A arguments)
{
    return QVariant::fromValue(std::move(arguments));
}

// Builds the row of a push that takes no parameters. The screen's name is pasted into three
// places: PLAIN_PUSH(AgendaView, agendaView) calls navigateToAgendaView(), expects
// Routes::agendaView and compares with a default AgendaViewArguments. A screen whose names do not
// follow this pattern needs a row written by hand.
#define PLAIN_PUSH(Screen, route)                                                                                      \
    Method{"navigateTo" #Screen, [](NavigatorStateExtension &n) { return n.navigateTo##Screen(); }, Routes::route,    \
           v(Screen##Arguments()), false}
// The same for a replacement, calling replaceWith and expecting true in the last field. A screen
// that can be opened both ways, such as PendingUploadsView, has a row from each macro.
#define PLAIN_REPLACE(Screen, route)                                                                                   \
    Method{"replaceWith" #Screen, [](NavigatorStateExtension &n) { return n.replaceWith##Screen(); }, Routes::route,  \
           v(Screen##Arguments()), true}

// The rows written by hand come first, for the methods that take parameters or whose expected
// arguments are spelled out; the macros add the plain ones. Where a method has defaults, a row
// that leaves them out pins their values: a recording opened with only a mode and a name must
// carry procesarInmediato false and no booking, patient id or path.
QList<Method> methods()
{
    return {
        {"navigateToSessionPrepView", [](NavigatorStateExtension &n) { return n.navigateToSessionPrepView(reservation("r1")); },
         Routes::sessionPrepView, v(SessionPrepViewArguments({.reservation = reservation("r1")})), false},
        {"navigateToSessionRecordingView (defaults)",
         [](NavigatorStateExtension &n) { return n.navigateToSessionRecordingView(ModoSesion::microfono, QStringLiteral("Ana")); },
         Routes::sessionRecordingView,
         v(SessionRecordingViewArguments({.pacienteNombre = "Ana", .modo = ModoSesion::microfono, .procesarInmediato = false})),
         false},
        {"navigateToSessionRecordingView (file)",
         [](NavigatorStateExtension &n) {
             // Gives every parameter a value of its own, so one that is dropped or lands in
             // another field shows. The call's order differs from the struct's: mode and name come
             // first here, while the fields begin with the booking and the patient id.
             return n.navigateToSessionRecordingView(ModoSesion::archivo, QStringLiteral("Ana"), reservation("r2"),
                                                     QStringLiteral("p1"), QStringLiteral("C:/audio/sesion.wav"), true);
         },
         Routes::sessionRecordingView,
         v(SessionRecordingViewArguments({.reservation = reservation("r2"),
                                          .pacienteId = "p1",
                                          .pacienteNombre = "Ana",
                                          .modo = ModoSesion::archivo,
                                          .wavPath = "C:/audio/sesion.wav",
                                          .procesarInmediato = true})),
         false},
        {"navigateToSessionNoteView", [](NavigatorStateExtension &n) { return n.navigateToSessionNoteView(QStringLiteral("s1")); },
         Routes::sessionNoteView, v(SessionNoteViewArguments({.sesionId = "s1"})), false},
        {"replaceWithSessionNoteView", [](NavigatorStateExtension &n) { return n.replaceWithSessionNoteView(QStringLiteral("s1")); },
         Routes::sessionNoteView, v(SessionNoteViewArguments({.sesionId = "s1"})), true},
        {"navigateToPatientDetailView", [](NavigatorStateExtension &n) { return n.navigateToPatientDetailView(QStringLiteral("p1")); },
         Routes::patientDetailView, v(PatientDetailViewArguments({.pacienteId = "p1", .seccionInicial = 0})), false},
        {"replaceWithPatientDetailView",
         [](NavigatorStateExtension &n) { return n.replaceWithPatientDetailView(QStringLiteral("p1"), 2); },
         Routes::patientDetailView, v(PatientDetailViewArguments({.pacienteId = "p1", .seccionInicial = 2})), true},
        {"replaceWithPatientDetailView (default section)",
         [](NavigatorStateExtension &n) { return n.replaceWithPatientDetailView(QStringLiteral("p1")); },
         Routes::patientDetailView, v(PatientDetailViewArguments({.pacienteId = "p1"})), true},
        {"navigateToAskAiView", [](NavigatorStateExtension &n) { return n.navigateToAskAiView(QStringLiteral("p1")); },
         Routes::askAiView, v(AskAiViewArguments({.pacienteId = "p1"})), false},
        {"navigateToIntakeWelcomeView", [](NavigatorStateExtension &n) { return n.navigateToIntakeWelcomeView(); },
         Routes::intakeWelcomeView, v(IntakeWelcomeViewArguments({.preview = false})), false},
        {"navigateToIntakeFormView", [](NavigatorStateExtension &n) { return n.navigateToIntakeFormView(true); },
         Routes::intakeFormView, v(IntakeFormViewArguments({.preview = true})), false},
        {"navigateToBookingRequestView", [](NavigatorStateExtension &n) { return n.navigateToBookingRequestView(); },
         Routes::bookingRequestView, v(BookingRequestViewArguments()), false},
        {"navigateToPlantillaNotaEditorView",
         [](NavigatorStateExtension &n) { return n.navigateToPlantillaNotaEditorView(std::nullopt, 3); },
         Routes::plantillaNotaEditorView, v(PlantillaNotaEditorViewArguments({.estiloEstandar = 3})), false},
        {"navigateToMarcoTerapeuticoEditorView",
         [](NavigatorStateExtension &n) { return n.navigateToMarcoTerapeuticoEditorView(QStringLiteral("m1")); },
         Routes::marcoTerapeuticoEditorView, v(MarcoTerapeuticoEditorViewArguments({.marcoId = "m1"})), false},
        {"navigateToFormularioAdmisionEditorView",
         [](NavigatorStateExtension &n) { return n.navigateToFormularioAdmisionEditorView(); },
         Routes::formularioAdmisionEditorView, v(FormularioAdmisionEditorViewArguments()), false},
        {"navigateToChatThreadView",
         [](NavigatorStateExtension &n) { return n.navigateToChatThreadView(QStringLiteral("r1")); },
         Routes::chatThreadView, v(ChatThreadViewArguments({.reservationId = "r1"})), false},
        {"replaceWithChatThreadView",
         [](NavigatorStateExtension &n) { return n.replaceWithChatThreadView(QStringLiteral("c1")); },
         Routes::chatThreadView, v(ChatThreadViewArguments({.conversationId = "c1"})), true},
        {"replaceWithNuevoPacienteListoView",
         [](NavigatorStateExtension &n) {
             // The four texts all differ, so two of them swapped on the way to the page would fail
             // the comparison.
             return n.replaceWithNuevoPacienteListoView(paciente("p1"), "4 sesiones", "WhatsApp", "SOAP", "Sin nota");
         },
         Routes::nuevoPacienteListoView,
         v(NuevoPacienteListoViewArguments(paciente("p1"), "4 sesiones", "WhatsApp", "SOAP", "Sin nota")), true},
        {"navigateToNotaGeneralView",
         [](NavigatorStateExtension &n) { return n.navigateToNotaGeneralView("p1", "Ana", ""); },
         Routes::notaGeneralView, v(NotaGeneralViewArguments("p1", "Ana", "")), false},
        {"replaceWithNotaGeneralView",
         [](NavigatorStateExtension &n) { return n.replaceWithNotaGeneralView("p1", "Ana", "nota"); },
         Routes::notaGeneralView, v(NotaGeneralViewArguments("p1", "Ana", "nota")), true},

        PLAIN_PUSH(AgendaView, agendaView),
        PLAIN_PUSH(BloqueosView, bloqueosView),
        PLAIN_PUSH(ChatView, chatView),
        PLAIN_PUSH(ClientSessionsView, clientSessionsView),
        PLAIN_PUSH(ComunidadView, comunidadView),
        PLAIN_PUSH(ConfiguracionesView, configuracionesView),
        PLAIN_PUSH(DiasLibresView, diasLibresView),
        PLAIN_PUSH(DisponibilidadView, disponibilidadView),
        PLAIN_PUSH(FormulariosAdmisionView, formulariosAdmisionView),
        PLAIN_PUSH(GeneralSettingsView, generalSettingsView),
        PLAIN_PUSH(IdiomaView, idiomaView),
        PLAIN_PUSH(IntakeScheduleView, intakeScheduleView),
        PLAIN_PUSH(IntakeSentView, intakeSentView),
        PLAIN_PUSH(InvitarColegasView, invitarColegasView),
        PLAIN_PUSH(MarcosTerapeuticosView, marcosTerapeuticosView),
        PLAIN_PUSH(MercadoPagoView, mercadoPagoView),
        PLAIN_PUSH(MiSuscripcionView, miSuscripcionView),
        PLAIN_PUSH(NoMolestarDiaView, noMolestarDiaView),
        PLAIN_PUSH(NoMolestarView, noMolestarView),
        PLAIN_PUSH(NotificacionesView, notificacionesView),
        PLAIN_PUSH(NuevoPacienteView, nuevoPacienteView),
        PLAIN_PUSH(PatientsView, patientsView),
        PLAIN_PUSH(PendingUploadsView, pendingUploadsView),
        PLAIN_PUSH(PlantillasNotaView, plantillasNotaView),
        PLAIN_PUSH(ProfessionalApplyView, professionalApplyView),
        PLAIN_PUSH(TurnoDetalleView, turnoDetalleView),
        PLAIN_PUSH(TurnoManualView, turnoManualView),

        PLAIN_REPLACE(ClientHomeView, clientHomeView),
        PLAIN_REPLACE(ClientPendingIntakeView, clientPendingIntakeView),
        PLAIN_REPLACE(InReviewView, inReviewView),
        PLAIN_REPLACE(LoginView, loginView),
        PLAIN_REPLACE(PendingUploadsView, pendingUploadsView),
        PLAIN_REPLACE(ProfessionalApplyView, professionalApplyView),
        PLAIN_REPLACE(RoleChooserView, roleChooserView),
        PLAIN_REPLACE(TodayView, todayView),
        PLAIN_REPLACE(WaitingTherapistView, waitingTherapistView),
    };
}

// Reads back what a page was opened with. A null page or one that is no placeholder gives an
// invalid variant, which matches no row's arguments, so a route that shows some other widget fails
// instead of passing unnoticed.
QVariant argumentsOf(QWidget *page)
{
    auto *placeholder = qobject_cast<PlaceholderPage *>(page);
    return placeholder ? placeholder->routeArguments() : QVariant();
}

} // namespace

// Each test gets its own stack and navigation service, with the more page at the bottom. The tests
// hold on to the outcomes that start() returns and look at them while pages come and go.
class TestNavigatorStateExtension : public QObject
{
    Q_OBJECT

    std::unique_ptr<QStackedWidget> _stack;
    // Declared after the stack it is attached to, so destroying the members also drops the service
    // first, the order cleanup() follows.
    std::unique_ptr<core::NavigationService> _navigation;

    // Makes a new extension for each call. In start(routes().navigateToAgendaView()) that object
    // is gone at the end of the statement while the task is still pending, so a task has to finish
    // without it; what must live on is the navigation service.
    NavigatorStateExtension routes() { return NavigatorStateExtension(*_navigation); }

private slots:
    // The order matters: the service needs its stack before it shows a page, and the page factory
    // is set after the router's installation and before the first page, so that the pages come
    // from the factory below.
    void init()
    {
        _stack = std::make_unique<QStackedWidget>();
        _navigation = std::make_unique<core::NavigationService>();
        _navigation->attach(_stack.get());
        AppRouter().installOn(*_navigation);
        // Built screens need the application's services; here every route
        // shows the placeholder that keeps its arguments.
        _navigation->setPageFactory([](const QString &path, const QVariant &arguments) -> QWidget * {
            // Made on the first call and shared by all later ones, although init() runs again for
            // every row of the table.
            static const AppRouter router;
            static const QStringList built{Routes::loginView, Routes::roleChooserView, Routes::professionalApplyView,
                                           Routes::inReviewView, Routes::pendingUploadsView, Routes::chatView,
                                           Routes::chatThreadView, Routes::notaGeneralView, Routes::patientsView, Routes::patientDetailView,
                                           Routes::referPatientView, Routes::transferPatientView,
                                           Routes::agendaView, Routes::turnoDetalleView, Routes::plantillasNotaView,
                                           Routes::plantillaNotaEditorView, Routes::marcosTerapeuticosView,
                                           Routes::marcoTerapeuticoEditorView, Routes::formulariosAdmisionView,
                                           Routes::formularioAdmisionEditorView, Routes::disponibilidadView,
                                           Routes::diasLibresView, Routes::editarDiaView, Routes::bloqueosView,
                                           Routes::askAiView, Routes::sessionNoteView, Routes::turnoManualView,
                                           Routes::bookingRequestView, Routes::noMolestarView,
                                           Routes::noMolestarDiaView, Routes::moreView, Routes::generalSettingsView,
                                           Routes::idiomaView, Routes::configuracionesView,
                                           Routes::invitarColegasView, Routes::comunidadView,
                                           Routes::nuevoPacienteView, Routes::nuevoPacienteListoView,
                                           Routes::intakeWelcomeView, Routes::intakeFormView,
                                           Routes::intakeScheduleView, Routes::waitingTherapistView,
                                           Routes::clientPendingIntakeView, Routes::sessionRecordingView,
                                           Routes::intakeSentView, Routes::clientHomeView,
                                           Routes::clientSessionsView, Routes::clientChatView, Routes::todayView,
                                           Routes::miSuscripcionView, Routes::mercadoPagoView, Routes::sessionPrepView,
                                           Routes::notificacionesView};
            // A route in the list gets its placeholder here; any other goes to the router. A route
            // of the table left out of the list therefore passes only if the router itself answers
            // with a placeholder that holds the arguments. When a screen gets built, its route
            // belongs in the list.
            if (built.contains(path))
                return new PlaceholderPage(path, arguments);
            return router.generate(path, arguments);
        });
        // The bottom page of every test. No row of the table opens this route, so none can be
        // taken for a repeat of the page already on top. It also sets the sizes expected later:
        // one page before any call.
        _navigation->clearStackAndShow(Routes::moreView);
    }

    // Drops the service before the stack it works on.
    void cleanup()
    {
        _navigation.reset();
        _stack.reset();
        // Pages given to deleteLater() are destroyed only when such events are delivered. Doing it
        // here keeps one row's pages from living on into the next, since the table test runs many
        // rows without returning to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs each row on a stack of its own and checks the route, the stack's size and the arguments
    // right after the call. No event loop turns in between, so the page must be in place by the
    // time start() returns.
    void everyMethodOpensItsRouteWithItsArgumentsAndMode()
    {
        QSet<QString> pushes;
        QSet<QString> replacements;
        for (const Method &method : methods()) {
            // Qt already calls init() before this function and cleanup() after it; the loop calls
            // both again for each row, so that a page opened by one row is never under the next.
            // The extra cleanup() at the end finds empty pointers, and resetting those does
            // nothing.
            init();
            auto nav = routes();
            auto outcome = start(method.call(nav));
            // The task answers for the page it opened, so it must still be waiting while that page
            // is shown. A task already done would mean that nothing was opened.
            QVERIFY2(!outcome->done, method.name);
            QCOMPARE(_navigation->currentRoute(), method.path);
            // From the single more page, a push gives two pages and a replacement leaves one.
            QCOMPARE(_navigation->pageStack().size(), method.replaces ? 1 : 2);
            // Checked with the method's name as the message, since a failure inside the loop would
            // not tell which row it was.
            QVERIFY2(argumentsOf(_navigation->currentPage()) == method.arguments, method.name);
            (method.replaces ? replacements : pushes).insert(QString::fromLatin1(method.name).section(' ', 0, 0));
            cleanup();
        }
        // The sets count methods, not rows. Both rows of navigateToSessionRecordingView are cut to
        // the same name, so 41 push rows give 40; replaceWithPatientDetailView also has two, so 15
        // rows give 14. A row for a new method means raising its number here.
        QCOMPARE(pushes.size(), 40);
        QCOMPARE(replacements.size(), 14);
    }

    void aPushedPageAnswersWithTheValueItClosesWith()
    {
        auto saved = start(routes().navigateToNotaGeneralView("p1", "Ana", ""));
        QVERIFY(!saved->done);
        // The value given to back() becomes the answer of the page it closes. The waiting task may
        // resume only in a later turn of the event loop, hence the spin before reading it.
        QVERIFY(_navigation->back(true));
        QVERIFY(spinUntil([&] { return saved->done; }));
        QCOMPARE(saved->value->toBool(), true);

        // A page that leaves without a value answers with none.
        auto agenda = start(routes().navigateToAgendaView());
        QVERIFY(_navigation->back());
        QVERIFY(spinUntil([&] { return agenda->done; }));
        // An invalid variant is not the same as false: toBool() gives false for both, so a caller
        // that must tell a refusal from a page simply left has to ask isValid() first.
        QVERIFY(!agenda->value->isValid());
    }

    // Follows two callers across one replacement: the one who opened the agenda and the one who
    // put the note in its place. The first is answered when its page goes, the second only when
    // the new page closes.
    void aReplacementAnswersWithTheValueOfTheNewPage()
    {
        auto shown = start(routes().navigateToAgendaView());
        auto note = start(routes().replaceWithSessionNoteView(QStringLiteral("s1")));
        // The replaced page's caller hears that it is gone.
        QVERIFY(spinUntil([&] { return shown->done; }));
        // The value passed to back() further down belongs to the note alone; the agenda's caller
        // gets an empty answer, as if its page had been left without one.
        QVERIFY(!shown->value->isValid());
        // The note stands where the agenda was, with the more page still below it.
        QCOMPARE(_navigation->pageStack(), QStringList({"/more-view", "/session-note-view"}));
        QVERIFY(_navigation->back(true));
        QVERIFY(spinUntil([&] { return note->done; }));
        QCOMPARE(note->value->toBool(), true);
    }

    // Asking for the page already on top opens nothing, and the second call's task finishes at
    // once or soon after with no value. The first caller keeps waiting, since its page never
    // closed.
    void theTopPageIsNotOpenedAgain()
    {
        auto first = start(routes().navigateToPatientsView());
        QWidget *list = _navigation->currentPage();
        auto again = start(routes().navigateToPatientsView());
        QVERIFY(spinUntil([&] { return again->done; }));
        QVERIFY(!again->value->isValid());
        QCOMPARE(_navigation->pageStack(), QStringList({"/more-view", "/patients-view"}));
        // The same widget, not just the same route: a page rebuilt in place would leave the
        // stack's paths equal but lose what was entered on it.
        QCOMPARE(_navigation->currentPage(), list);
        QVERIFY(!first->done);

        // The same with a replacement.
        auto replaced = start(NavigatorStateExtension(*_navigation).replaceWithPendingUploadsView());
        // The first replacement took the place of the patients page. The second asks for what is
        // now on top, so it must finish alone: had it replaced the page with a copy, the first
        // one's task would have been answered, which the last check rules out.
        auto replacedAgain = start(routes().replaceWithPendingUploadsView());
        QVERIFY(spinUntil([&] { return replacedAgain->done; }));
        QCOMPARE(_navigation->pageStack(), QStringList({"/more-view", "/pending-uploads-view"}));
        QVERIFY(!replaced->done);
    }

    // A conversation opened from a booking request's "Escribir" (by its
    // request) gives way to another chosen in the list beside it, and that
    // one to the next; choosing the one shown again opens nothing.
    void anotherConversationTakesThePlaceOfTheThreadShown()
    {
        // The first parameter differs between the two methods: navigateToChatThreadView takes the
        // booking's id, replaceWithChatThreadView the conversation's. So r1 fills reservationId
        // here, and c2 below fills conversationId.
        auto fromRequest = start(routes().navigateToChatThreadView(QStringLiteral("r1")));
        QWidget *requestThread = _navigation->currentPage();
        auto chosen = start(routes().replaceWithChatThreadView(QStringLiteral("c2")));
        QVERIFY(spinUntil([&] { return fromRequest->done; }));
        QVERIFY(!chosen->done);
        QCOMPARE(_navigation->pageStack(), QStringList({"/more-view", "/chat-thread-view"}));
        // The path is /chat-thread-view before and after, so only the widget and its arguments
        // show that another thread was opened. This is why the check for a page already on top has
        // to compare arguments as well as the route.
        QVERIFY(_navigation->currentPage() != requestThread);
        QVERIFY(argumentsOf(_navigation->currentPage()) == v(ChatThreadViewArguments({.conversationId = "c2"})));

        QWidget *second = _navigation->currentPage();
        auto next = start(routes().replaceWithChatThreadView(QStringLiteral("c3")));
        // Each replacement answers the caller of the one before: c3 taking over ends the wait for
        // c2, just as c2 ended the one for r1.
        QVERIFY(spinUntil([&] { return chosen->done; }));
        QVERIFY(argumentsOf(_navigation->currentPage()) == v(ChatThreadViewArguments({.conversationId = "c3"})));
        QVERIFY(_navigation->currentPage() != second);

        QWidget *third = _navigation->currentPage();
        auto same = start(routes().replaceWithChatThreadView(QStringLiteral("c3")));
        // Read without spinning: a call that opens nothing is already done when start() returns.
        QVERIFY(same->done);
        QCOMPARE(_navigation->currentPage(), third);
        // The caller who opened c3 is still waiting, so the repeated choice did not close its
        // page.
        QVERIFY(!next->done);
    }

    // A popup is kept apart from the pages: it appears in no pageStack() here and does not change
    // which page counts as the top one.
    void aDialogAboveTheTopPageDoesNotCountAsTheTopPage()
    {
        auto list = start(routes().navigateToPatientsView());
        bool dialogClosed = false;
        // The callback only records that the dialog was closed, so the end of the test can tell
        // whether opening a page took it down.
        _navigation->pushPopup(QStringLiteral("dialog:3"), [&] { dialogClosed = true; });

        // The page under the dialog is still the top page: nothing opens.
        auto again = start(routes().navigateToPatientsView());
        QVERIFY(spinUntil([&] { return again->done; }));
        QCOMPARE(_navigation->pageStack(), QStringList({"/more-view", "/patients-view"}));

        // Another page opens under the same rule, dialog or not.
        auto agenda = start(routes().navigateToAgendaView());
        // A different route is pushed above the patients page as usual, giving three pages, and
        // the dialog is not listed among them.
        QCOMPARE(_navigation->pageStack(), QStringList({"/more-view", "/patients-view", "/agenda-view"}));
        QVERIFY(!agenda->done);
        // Neither the refused repeat nor the new page closed the dialog.
        QVERIFY(!dialogClosed);
    }
};

// The tests build widgets, which need a full QApplication; the variant without a GUI would not do
// here.
QTEST_MAIN(TestNavigatorStateExtension)
#include "test_navigator_state_extension.moc"
