/*
 * Tests the start-session dialog end to end: widgets in a window, the dialog's model, the API
 * client and a local DevServer. Rig wires these together, and its dialog builders open the
 * start-session and consent dialogs whenever DialogService is asked for them. Two clocks matter
 * here: debounces and client time-outs move when a test advances the FakeScheduler, while server
 * answers and Qt events arrive in real time and are awaited with spinUntil. A typical test opens
 * the dialog, searches, taps, then checks the widgets, the model and the server's store. Faults
 * are armed just before the request they should hit, because listing and creating patients share
 * one path.
 */
#include "ui/views/recording/start_session/start_session_dialog.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/snackbar_service.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "models/recording/start_session_result.h"
#include "platform/network_transport.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/session_launch_service.h"
#include "routing/route_arguments.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "support/screenshots.h"
#include "ui/views/recording/consent_warning/consent_warning_dialog.h"
#include "ui/views/recording/consent_warning/consent_warning_dialog_model.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/recording/start_session/start_session_dialog_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/patients/desk_search_field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using testing_support::BearerInterceptor;
using testing_support::devAccessToken;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// The start-session dialog (and the consent dialog it opens) over the stand-in
// back-end, on virtual time.
struct Rig {
    Rig()
    {
        // A return of 0 means that no port was obtained. The server has to listen before baseUrl()
        // and the access token are asked for below.
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        server.store().reset();
        api = std::make_unique<ApiService>(server.baseUrl(), transport, time, time);
        // The interceptor goes in before a request is made, so that the first patient list loaded
        // by the dialog already carries the token.
        api->client().addInterceptor(std::make_unique<BearerInterceptor>(devAccessToken(server)));
        pacientes = std::make_unique<PacientesApiService>(*api);

        window.resize(900, 700);
        stack = new QStackedWidget(&window);
        stack->setGeometry(window.rect());
        // Stands in for the real pages: each navigation records its path and arguments and yields
        // an empty widget. Tests read `opened` and `openedArguments` to learn where a flow led.
        navigation.setPageFactory([this](const QString &path, const QVariant &arguments) -> QWidget * {
            opened.append(path);
            openedArguments.append(arguments);
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page:") + path);
            return page;
        });
        navigation.attach(stack);
        navigation.clearStackAndShow(QStringLiteral("/home"));
        // Showing "/home" went through the page factory too. Clearing both lists leaves them with
        // just the pages that a test itself causes to open.
        opened.clear();
        openedArguments.clear();
        host = new core::OverlayHost(&window, &navigation);
        host->setGeometry(window.rect());
        dialogs.attach(host);
        dialogs.registerCustomDialogBuilders(
            {{int(DialogType::startSession),
              [this](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                  // The completer is moved into the dialog below, so the model's callback needs
                  // its own copy taken first. Either side can then answer the same request: the
                  // model with a StartSessionResult, the dialog with whatever it sends on closing.
                  core::DialogCompleter answer = completer;
                  auto *model = new StartSessionDialogModel(
                      [answer](const models::StartSessionResult &result) {
                          answer(core::DialogResponse{true, QVariant::fromValue(result)});
                      },
                      *pacientes, dialogs, time);
                  return new StartSessionDialog(request, std::move(completer), model);
              }},
             {int(DialogType::consentWarning),
              [this](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                  // The request is kept before the dialog is built, so tests can check its title
                  // and barrier flag, or that no consent was asked for at all.
                  consentRequests.append(request);
                  return new ConsentWarningDialog(request, std::move(completer), new ConsentWarningDialogModel(time));
              }}});
        window.show();
    }

    // The predicate never holds, so this runs the event loop for its full 30 ms. A destructor's
    // body runs before the members are destroyed, so work still pending can finish while the
    // server, the services and the window exist.
    ~Rig() { spinUntil([] { return false; }, 30); }

    void open()
    {
        // `result` stays pending while the dialog is open and is done once it is answered, which
        // is why tests use `!result->done` to show that the dialog still waits. The first load
        // must also end before a test goes on, otherwise its answer could mix with that of the
        // first search.
        result = start(dialogs.showCustomDialog(int(DialogType::startSession), core::DialogRequest{}));
        QVERIFY(spinUntil([&] { return dialog() != nullptr; }));
        QVERIFY(spinUntil([&] { return !model()->isBusy() && model()->loadedQuery().has_value(); }));
        settle();
    }

    // The model's change notice reaches the dialog on the next turn of the event loop.
    static void settle()
    {
        // An event handled in one pass may post another, which a later pass delivers. No virtual
        // time moves here, so debounces stay where they are.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Looked up afresh on each call, so it gives null before the dialog is built and after it is
    // deleted, rather than a dangling pointer. model() follows it and is null in the same cases.
    StartSessionDialog *dialog() const { return window.findChild<StartSessionDialog *>(); }
    StartSessionDialogModel *model() const { return dialog() ? dialog()->model() : nullptr; }
    template<typename T>
    T *part(const QString &name) const
    {
        // findChild searches the whole tree under the window, overlays included, and returns one
        // match or null. Where several widgets share a name, narrow the search first so that the
        // wanted one is the match.
        return window.findChild<T *>(name);
    }
    AppButton *confirm() const { return part<AppButton>(QStringLiteral("start-session-confirm")); }

    // Types as the therapist does, then lets the debounce run out and the load answer.
    void search(const QString &text, bool fails = false)
    {
        // Setting the text on the line edit takes the same path as typing and restarts the
        // debounce. Advancing by exactly kDebounceMs is enough to start the load.
        part<DeskSearchField>(QStringLiteral("start-session-search"))->editor()->setText(text);
        time.advance(StartSessionDialogModel::kDebounceMs);
        // The model loads the trimmed text, so " Lía Quiroga " is awaited as "Lía Quiroga". Being
        // idle is not enough: with `fails` the error must show, otherwise the loaded query must be
        // the new one and not that of an earlier search.
        QVERIFY(spinUntil([&] {
            return !model()->isBusy() && (fails ? model()->hasError() : model()->loadedQuery() == text.trimmed());
        }));
        settle();
    }

    QWidget *basicDialog() const { return part<QWidget>(QStringLiteral("dialog-basic-content")); }
    // Answers the plain confirm dialog and returns once it is gone, so that a later basicDialog()
    // cannot find the old one still waiting for deletion.
    void answerBasic(bool confirmed)
    {
        QVERIFY(spinUntil([&] { return basicDialog() != nullptr; }));
        part<QPushButton>(confirmed ? QStringLiteral("dialog-main") : QStringLiteral("dialog-secondary"))->click();
        QVERIFY(spinUntil([&] {
            // processEvents() by itself does not carry out deleteLater() in a loop like this one,
            // so the deferred deletions are delivered by hand. Without this the widget could still
            // be found after it closed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return basicDialog() == nullptr;
        }));
    }

    // Reads the server's store directly instead of asking over HTTP, so counting patients adds
    // nothing to the request log that other checks count.
    qsizetype patientCount()
    {
        return server.store().pacientesOf(QString::fromLatin1(devdemo::professionalId)).size();
    }

    int patientRequests() const
    {
        int count = 0;
        // The method is compared as well as the path, since a POST to this same path creates a
        // patient. Requests for a single patient have a longer path and are not counted.
        for (const auto &request : server.requests())
            if (request.method == "GET" && request.path == "/api/app/pacientes")
                ++count;
        return count;
    }

    // Declared first because the transport, the API service and the dialog models are built with
    // it. Members are destroyed in reverse order, so the window and the dialogs under it go before
    // the services, and the clock goes last.
    FakeScheduler time{1'773'234'000'000'000LL};
    DevServer server;
    platform::NetworkTransport transport{time};
    std::unique_ptr<ApiService> api;
    std::unique_ptr<PacientesApiService> pacientes;
    QWidget window;
    // A plain pointer, because the window is its parent and deletes it.
    QStackedWidget *stack = nullptr;
    core::NavigationService navigation;
    core::OverlayHost *host = nullptr;
    core::DialogService dialogs;
    QStringList opened;
    QVariantList openedArguments;
    QList<core::DialogRequest> consentRequests;
    // Set by open(). Tests that start the dialog through SessionLaunchService leave it null and
    // watch the flow's own outcome instead.
    std::shared_ptr<testing_support::Outcome<std::optional<core::DialogResponse>>> result;
};

} // namespace

// Each test builds its own Rig, so patients created, faults armed and virtual time spent in one
// test do not reach the next.
class TestStartSessionDialog : public QObject
{
    Q_OBJECT

private slots:
    // Icon outlines are cached on first paint: the bundled faces come first.
    void initTestCase() { AppFonts::loadAll(); }

    void opensWithEveryPatientAndNothingChosen()
    {
        Rig rig;
        rig.open();
        QCOMPARE(rig.model()->loadedQuery(), QString());
        // This leans on the demo data that reset() puts in the store, which needs at least six
        // patients for this professional.
        QVERIFY(rig.model()->patients().size() > 5);
        QVERIFY(rig.part<QWidget>(QStringLiteral("start-session-patient")) != nullptr);
        QCOMPARE(rig.dialog()->patientAreaText(), QString());
        QCOMPARE(rig.confirm()->params().label, QStringLiteral("Iniciar"));
        // With neither a patient chosen nor a new one to create there is nothing to start, so the
        // button looks disabled while its label is already in place.
        QVERIFY(rig.confirm()->looksDisabled());
        QCOMPARE(rig.part<DesktopIconButton>(QStringLiteral("start-session-close"))->toolTip(),
                 QStringLiteral("Cerrar"));
    }

    // By keyboard: the caret is in the search, Down enters the list, Up and
    // Down walk it, Space chooses, and Tab goes from the search through the
    // rows to "Iniciar" with no stop that shows nothing.
    void theKeyboardWalksSearchRowsThenIniciar()
    {
        Rig rig;
        rig.window.activateWindow();
        // Qt gives keyboard focus to widgets of the active window, so the window must be active
        // before the focus checks below can mean anything.
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        rig.open();
        QLineEdit *search = rig.part<DeskSearchField>(QStringLiteral("start-session-search"))->editor();
        // The focus may arrive some turns of the event loop after the dialog appears, hence a wait
        // and not a plain comparison.
        QVERIFY(spinUntil([&] { return QApplication::focusWidget() == search; }));
        QWidget *first = rig.part<QWidget>(QStringLiteral("start-session-patient"));
        QVERIFY(first);
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Down);
        QWidget *second = QApplication::focusWidget();
        // Sharing a parent with the first row shows that Down moved to another row of the list and
        // did not leave it for some other control.
        QVERIFY(second != first && second->parentWidget() == first->parentWidget());
        QTest::keyClick(second, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), first);
        // Up on the first row leaves the list and gives the caret back to the search, the reverse
        // of the first Down.
        QTest::keyClick(first, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        Rig::settle();
        QVERIFY(rig.model()->selected().has_value());
        // The second row was the one focused when Space was pressed. Its accessible name is the
        // patient's full name, which ties the widget to the model's selection.
        QCOMPARE(rig.model()->selected()->nombreCompleto(), second->accessibleName());

        // Tab from the search: every row in order, then "Iniciar"; every stop shows.
        search->setFocus(Qt::TabFocusReason);
        const qsizetype rows = rig.model()->patients().size();
        QList<QWidget *> stops;
        // One press more than there are rows: with 6 patients, 7 presses give stops 0 to 5 on the
        // rows and stop 6 on the confirm button. An extra or missing stop would shift the last one
        // and fail the check.
        for (qsizetype i = 0; i <= rows; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops.append(QApplication::focusWidget());
        }
        QCOMPARE(stops.first(), first);
        QCOMPARE(stops.at(1), second);
        for (qsizetype i = 0; i < rows; ++i)
            QVERIFY2(stops.at(i)->parentWidget() == first->parentWidget(), qPrintable(stops.at(i)->objectName()));
        QCOMPARE(stops.last(), static_cast<QWidget *>(rig.confirm()));
    }

    void typingWithinTheDebounceLoadsOnceAfterTheLastKey()
    {
        Rig rig;
        rig.open();
        const int before = rig.patientRequests();
        // The generation goes up when a load starts, before its answer arrives, so it can be
        // checked right after the clock moves, without waiting for the server.
        const int generation = rig.model()->generation();
        QLineEdit *edit = rig.part<DeskSearchField>(QStringLiteral("start-session-search"))->editor();
        for (const QString &typed : {QStringLiteral("M"), QStringLiteral("Ma"), QStringLiteral("Mar")}) {
            edit->setText(typed);
            // One millisecond short of the debounce each time. Three keys spread over 897 virtual
            // ms start no load, because each new text restarts the wait. The literals 299 and 1
            // assume that kDebounceMs is 300.
            rig.time.advance(299);
        }
        QCOMPARE(rig.model()->generation(), generation);
        rig.time.advance(1);
        QCOMPARE(rig.model()->generation(), generation + 1);
        QVERIFY(spinUntil([&] { return rig.model()->loadedQuery() == QStringLiteral("Mar"); }));
        // The request count confirms it from the server's side: "M" and "Ma" were not sent, and
        // "Mar" was sent once.
        QCOMPARE(rig.patientRequests(), before + 1);
        for (const auto &patient : rig.model()->patients())
            QVERIFY2(patient.nombreCompleto().contains(QStringLiteral("Mar"), Qt::CaseInsensitive),
                     qPrintable(patient.nombreCompleto()));
    }

    void aStaleAnswerChangesNothing()
    {
        Rig rig;
        rig.open();
        // The search for a stranger answers late; the newer search for Martín answers first.
        rig.server.faults().delay("/api/app/pacientes", 400);
        // Set on the model directly, because search() would wait for this very answer. The delay
        // armed above is used up by this request, so the one for "Martín" is answered without it.
        rig.model()->setFilter(QStringLiteral("zzzz"));
        rig.time.advance(300);
        rig.search(QStringLiteral("Martín"));
        const auto patients = rig.model()->patients();
        QVERIFY(!patients.isEmpty());
        spinUntil([] { return false; }, 600); // the late answer arrives and is dropped
        QCOMPARE(rig.model()->loadedQuery(), QStringLiteral("Martín"));
        QCOMPARE(rig.model()->patients().size(), patients.size());
        QVERIFY(!rig.model()->isBusy());
        // "zzzz" matches nobody. Had its empty list been applied late, the dialog would now offer
        // to create a patient although the search box's newer query has results.
        QVERIFY(!rig.model()->createsPatient());
    }

    void createsPatientOnlyOnceTheLoadedQueryMatches()
    {
        Rig rig;
        rig.open();
        // The blanks around the name are deliberate: the query, the hint and the name offered for
        // creation must all come out trimmed.
        rig.part<DeskSearchField>(QStringLiteral("start-session-search"))->editor()->setText(QStringLiteral("  Lía Quiroga "));
        Rig::settle();
        // While the debounce runs the hint already names the new text, but nothing creates yet.
        QCOMPARE(rig.dialog()->patientAreaText(), QString());
        QVERIFY(!rig.model()->createsPatient());
        QCOMPARE(rig.confirm()->params().label, QStringLiteral("Iniciar"));
        rig.time.advance(300);
        QVERIFY(spinUntil([&] { return rig.model()->loadedQuery() == QStringLiteral("Lía Quiroga"); }));
        Rig::settle();
        // Creating is offered once the answer for this exact text is in and lists nobody. Before
        // that, an existing patient could be duplicated just because the list had not caught up
        // with the typing.
        QVERIFY(rig.model()->createsPatient());
        QCOMPARE(rig.dialog()->patientAreaText(),
                 QStringLiteral("Ningún paciente coincide con la búsqueda. Se creará \"Lía Quiroga\" como paciente nuevo."));
        QCOMPARE(rig.confirm()->params().label, QStringLiteral("Crear Paciente y Iniciar"));
        QVERIFY(!rig.confirm()->looksDisabled());
    }

    void aCancelledCreationCreatesNothing()
    {
        Rig rig;
        rig.open();
        rig.search(QStringLiteral("Lía Quiroga"));
        const int before = rig.patientCount();
        QVERIFY(rig.confirm()->tap());
        QVERIFY(spinUntil([&] { return rig.basicDialog() != nullptr; }));
        QCOMPARE(rig.part<QLabel>(QStringLiteral("dialog-title"))->text(), QStringLiteral("Crear paciente"));
        QCOMPARE(rig.part<QLabel>(QStringLiteral("dialog-description"))->text(),
                 QStringLiteral("Se creará un nuevo paciente \"Lía Quiroga\" y se iniciará la sesión."));
        rig.answerBasic(false);
        // Gives a creation sent by mistake 50 ms to reach the store. Counting at once could pass
        // before the request had arrived.
        spinUntil([] { return false; }, 50);
        QCOMPARE(rig.patientCount(), before);
        QVERIFY(rig.dialog() != nullptr);
        // Cancelling the confirmation ends that step alone. The start-session dialog has not
        // answered its caller and can still be used.
        QVERIFY(!rig.result->done);
    }

    void aCreatedPatientGoesThroughConsentAndStarts()
    {
        Rig rig;
        rig.open();
        rig.search(QStringLiteral(" Lía Quiroga "));
        QVERIFY(rig.confirm()->tap());
        rig.answerBasic(true);
        // A patient made from a name has not consented: the reminder comes first.
        QVERIFY(spinUntil([&] { return rig.part<QWidget>(QStringLiteral("consent-warning-dialog")) != nullptr; }));
        QCOMPARE(rig.consentRequests.last().title, QStringLiteral("Consentimiento pendiente"));
        QVERIFY(!rig.consentRequests.last().barrierDismissible);
        // The consent dialog's model runs on the same virtual clock, so its waiting time passes
        // here without a real delay. The tap on its confirm button comes after this and after the
        // notices have settled.
        rig.time.advance(3000);
        Rig::settle();
        QVERIFY(rig.part<AppButton>(QStringLiteral("consent-warning-confirm"))->tap());
        QVERIFY(spinUntil([&] { return rig.result->done; }));
        // The value is nested: the outer optional is filled when the dialog's task finishes, the
        // inner one when the dialog gave a response. Reading it is valid after `done`, and `data`
        // is meaningful after both checks.
        QVERIFY(rig.result->value->has_value() && (*rig.result->value)->confirmed);
        const auto answer = (*rig.result->value)->data.value<models::StartSessionResult>();
        QCOMPARE(answer.pacienteNombre, QStringLiteral("Lía Quiroga"));
        QVERIFY(answer.modo == models::ModoSesion::microfono);
        QVERIFY(!answer.wavPath && !answer.procesarInmediato);
        const auto stored = rig.server.store().pacienteById(answer.pacienteId);
        QVERIFY(stored.has_value());
        // Read from the server's store, so this proves that the consent was saved there and not
        // merely marked in the dialog's model.
        QVERIFY(stored->consentimientoNotas);
    }

    void cancellingTheConsentKeepsTheDialogOpen()
    {
        Rig rig;
        rig.open();
        rig.search(QStringLiteral("Bentancor"));
        // The demo data must hold exactly one "Bentancor", without consent. With a single row
        // left, the tap below cannot land on another patient.
        QCOMPARE(rig.model()->patients().size(), 1);
        const auto patient = rig.model()->patients().first();
        QVERIFY(!patient.consentimientoNotas());
        QVERIFY(rig.part<TapSurface>(QStringLiteral("start-session-patient"))->tap());
        Rig::settle();
        QVERIFY(rig.model()->selected().has_value());
        QVERIFY(rig.confirm()->tap());
        QVERIFY(spinUntil([&] { return rig.part<QWidget>(QStringLiteral("consent-warning-dialog")) != nullptr; }));
        QVERIFY(rig.part<TextLink>(QStringLiteral("consent-warning-cancel"))->tap());
        QVERIFY(spinUntil([&] {
            // As in answerBasic(), the closed dialog is deleted later, so the deletion is
            // delivered by hand before looking for it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return rig.part<QWidget>(QStringLiteral("consent-warning-dialog")) == nullptr;
        }));
        QVERIFY(!rig.result->done);
        // The server is asked about the same patient again: cancelling must not have written a
        // consent.
        QVERIFY(!rig.server.store().pacienteById(patient.id())->consentimientoNotas);
    }

    // Runs three failures in a row on one dialog, so each step also shows that it recovered from
    // the one before. Each 500 is spent on one request, so it has to be armed right before the
    // request it is meant for.
    void failureTexts()
    {
        Rig rig;
        rig.open();
        // The list fails to load.
        rig.server.faults().status("/api/app/pacientes", 500);
        rig.search(QStringLiteral("Ana"), true);
        QCOMPARE(rig.dialog()->patientAreaText(), QStringLiteral("No se pudo cargar la lista de pacientes."));
        QVERIFY(!rig.model()->createsPatient());
        // Typing again retries.
        rig.search(QStringLiteral("Ana S"));
        QCOMPARE(rig.dialog()->patientAreaText(), QString());

        // Creating fails: the message shows and the dialog stays.
        rig.search(QStringLiteral("Lía Quiroga"));
        // Armed after the search has finished. The create posts to the path that the list is read
        // from, so armed any earlier it would have hit the list's GET.
        rig.server.faults().status("/api/app/pacientes", 500);
        QVERIFY(rig.confirm()->tap());
        rig.answerBasic(true);
        QVERIFY(spinUntil([&] { return rig.model()->message().has_value(); }));
        // The dialog hears of the message on a later turn of the event loop.
        Rig::settle();
        QCOMPARE(*rig.model()->message(), QStringLiteral("No se pudo guardar el paciente."));
        QCOMPARE(rig.part<TextLine>(QStringLiteral("start-session-message"))->text(),
                 QStringLiteral("No se pudo guardar el paciente."));
        QVERIFY(!rig.model()->saving());
        QVERIFY(!rig.result->done);
        // The next change of the search clears it.
        rig.search(QStringLiteral("Bentancor"));
        // The message belongs to the failed creation of the earlier name. Clearing it here also
        // matters to the next step, which waits for a message to appear and would otherwise see
        // this one.
        QVERIFY(!rig.model()->message().has_value());

        // Recording the consent fails.
        QVERIFY(rig.part<TapSurface>(QStringLiteral("start-session-patient"))->tap());
        const QString id = rig.model()->patients().first().id();
        // Saving the consent goes to the patient's own path, which ends in the id. Armed on the
        // list's path, the fault would not be met by that request.
        rig.server.faults().status(QByteArray("/api/app/pacientes/") + id.toUtf8(), 500);
        Rig::settle();
        QVERIFY(rig.confirm()->tap());
        QVERIFY(spinUntil([&] { return rig.part<QWidget>(QStringLiteral("consent-warning-dialog")) != nullptr; }));
        rig.time.advance(3000);
        Rig::settle();
        QVERIFY(rig.part<AppButton>(QStringLiteral("consent-warning-confirm"))->tap());
        QVERIFY(spinUntil([&] { return rig.model()->message().has_value(); }));
        QCOMPARE(*rig.model()->message(), QStringLiteral("No se pudo registrar el consentimiento."));
        QVERIFY(!rig.result->done);
    }

    // A patient whose create got no answer may be on the server: the dialog
    // says that it is not known, looks for the name in the list, and pressing
    // again never creates a second one; the typed name stays. One refused at
    // once keeps its plain failure and is created once on retry.
    void aPatientWithNoAnswerIsLookedForAndMadeOnce_data()
    {
        QTest::addColumn<QString>("fault");
        // Says whether the first attempt ends with the "not known" message. It is false for the
        // plain delay, because the patient is then found in the list, and for the 500, because a
        // refusal is a definite answer.
        QTest::addColumn<bool>("toldUnknown");
        QTest::newRow("done, answered after the time-out") << "delay" << false;
        QTest::newRow("done, answered after the time-out, the list unreadable at first") << "delay, list 500" << true;
        QTest::newRow("received, never done nor answered") << "hold" << true;
        QTest::newRow("received, the connection closed before the answer") << "drop" << true;
        QTest::newRow("refused at once") << "500" << false;
    }

    void aPatientWithNoAnswerIsLookedForAndMadeOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, toldUnknown);
        Rig rig;
        rig.open();
        const QString name = QStringLiteral("Lía Quiroga");
        rig.search(name);
        QVERIFY(rig.model()->createsPatient());
        const QByteArray path = "/api/app/pacientes";
        // Counts patients by full name in the store. The parts are joined and simplified, so stray
        // blanks in either one do not hide a duplicate.
        const auto made = [&] {
            int count = 0;
            for (const DevPaciente &p : rig.server.store().pacientesOf(QString::fromLatin1(devdemo::professionalId)))
                count += (p.nombre + QLatin1Char(' ') + p.apellido).simplified() == name ? 1 : 0;
            return count;
        };
        // Counts create attempts by method, since the dialog's look into the list uses the same
        // path with a GET.
        const auto sent = [&] {
            int count = 0;
            for (const auto &request : rig.server.requests())
                count += request.method == "POST" && request.path == path ? 1 : 0;
            return count;
        };
        const auto consentShown = [&] { return rig.part<QWidget>(QStringLiteral("consent-warning-dialog")) != nullptr; };
        if (fault.startsWith(QLatin1String("delay")))
            rig.server.faults().delay(path, 3'600'000); // done at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            rig.server.faults().hold(path);
        else if (fault == QLatin1String("drop"))
            rig.server.faults().drop(path);
        else
            rig.server.faults().status(path, 500);

        QVERIFY(rig.confirm()->tap());
        rig.answerBasic(true);
        // Waits until the POST is logged by the server before going on. By then it has met the
        // fault armed for it, so the next fault goes to the list, and moving the clock times out a
        // request that was really sent.
        QVERIFY(spinUntil([&] { return sent() == 1; }));
        // The list the dialog looks in answers 500 once (armed now: it shares
        // the create's path).
        if (fault == QLatin1String("delay, list 500"))
            rig.server.faults().status(path, 500);
        // The client waits for the answer until it gives up; a 500 or a cut
        // connection answers at once, before any virtual time passes.
        if (fault.startsWith(QLatin1String("delay")) || fault == QLatin1String("hold"))
            rig.time.advance(61'000);
        // In this one case the list can be read and already holds the patient, so the dialog goes
        // straight on to consent with no message.
        const bool found = fault == QLatin1String("delay");
        QVERIFY(spinUntil([&] { return found ? consentShown() : rig.model()->message().has_value(); }));
        QVERIFY(!rig.model()->saving());
        // Both delay rows store the patient and hold back just the answer, so one exists although
        // the client gave up. In the other rows nothing was stored.
        QCOMPARE(made(), fault.startsWith(QLatin1String("delay")) ? 1 : 0);
        if (found) {
            // Found in the list: taken as created, and the session goes on.
            QCOMPARE(rig.model()->selected()->nombreCompleto().simplified(), name);
            QVERIFY(!rig.model()->creacionIncierta());
            // Going on to consent took no second create: the patient came from the list.
            QCOMPARE(sent(), 1);
            return;
        }
        Rig::settle();
        if (toldUnknown) {
            // A cut connection and a time-out leave the same doubt but are worded differently. The
            // delayed and the held request both count as no answer in time.
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("el servidor no respondió a tiempo");
            QCOMPARE(*rig.model()->message(), StartSessionDialogModel::errorSinRespuesta(cause));
            QCOMPARE(rig.part<TextLine>(QStringLiteral("start-session-message"))->text(),
                     StartSessionDialogModel::errorSinRespuesta(cause));
            QVERIFY(rig.model()->creacionIncierta());
        } else {
            QCOMPARE(*rig.model()->message(), QStringLiteral("No se pudo guardar el paciente."));
            QVERIFY(!rig.model()->creacionIncierta());
        }
        QVERIFY(!rig.result->done);
        // The typed name and the offer to create it survive the failure, so the retry below needs
        // no new search.
        QCOMPARE(rig.part<DeskSearchField>(QStringLiteral("start-session-search"))->editor()->text(), name);
        QVERIFY(rig.model()->createsPatient());
        QCOMPARE(rig.confirm()->params().label, QStringLiteral("Crear Paciente y Iniciar"));

        // Pressed again, as the dialog suggests: one patient on the server.
        QVERIFY(rig.confirm()->tap());
        rig.answerBasic(true);
        QVERIFY(spinUntil(consentShown));
        QVERIFY(!rig.model()->creacionIncierta());
        QCOMPARE(made(), 1);
        // In the "delay, list 500" row the patient was stored the first time, so the retry finds
        // it in the list and the count of POSTs stays at 1. In the other rows reaching this point
        // nothing was stored, so the retry sends a second POST.
        QCOMPARE(sent(), fault == QLatin1String("delay, list 500") ? 1 : 2);
    }

    void selectionSurvivesOnlyWhileTheSearchKeepsThePatient()
    {
        Rig rig;
        rig.open();
        rig.search(QStringLiteral("Pereira"));
        QVERIFY(rig.part<TapSurface>(QStringLiteral("start-session-patient"))->tap());
        Rig::settle();
        const QString id = rig.model()->selected()->id();
        // The chosen patient is Martín Pereira, so a search for "Martín" still lists him and the
        // choice stays. "Sosa" does not list him, which drops the choice and disables the button
        // again.
        rig.search(QStringLiteral("Martín"));
        QCOMPARE(rig.model()->selected()->id(), id);
        rig.search(QStringLiteral("Sosa"));
        QVERIFY(!rig.model()->selected().has_value());
        QVERIFY(rig.confirm()->looksDisabled());
    }

    void consentingPatientStartsAtOnceAndTheLaunchOpensTheRecording()
    {
        Rig rig;
        SessionLaunchService launch(int(DialogType::startSession), rig.dialogs, rig.navigation);
        // The service opens the dialog itself, so open() is not used here and the same two waits
        // are made by hand: the dialog exists, then its first load has ended.
        auto flow = start(launch.startManualSession());
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        QVERIFY(spinUntil([&] { return rig.model()->loadedQuery().has_value() && !rig.model()->isBusy(); }));
        rig.search(QStringLiteral("Pereira"));
        QVERIFY(rig.model()->patients().first().consentimientoNotas());
        QVERIFY(rig.part<TapSurface>(QStringLiteral("start-session-patient"))->tap());
        Rig::settle();
        QVERIFY(rig.confirm()->tap());
        QVERIFY(spinUntil([&] { return !rig.opened.isEmpty(); }));
        // This patient has already consented, so the flow goes from the confirm button to the
        // recording page without the consent dialog.
        QVERIFY(rig.consentRequests.isEmpty());
        QCOMPARE(rig.opened, QStringList{QStringLiteral("/session-recording-view")});
        const auto arguments = rig.openedArguments.first().value<SessionRecordingViewArguments>();
        QVERIFY(arguments.modo() == models::ModoSesion::microfono);
        QCOMPARE(arguments.pacienteNombre(), std::optional<QString>(QStringLiteral("Martín Pereira")));
        QVERIFY(arguments.pacienteId().has_value());
        QVERIFY(!arguments.reservation() && !arguments.wavPath() && !arguments.procesarInmediato());
        // The flow lasts as long as the recording screen.
        QVERIFY(!flow->done);
        // Leaving the recording page completes the navigation that the flow is waiting on, and
        // with it the flow.
        rig.navigation.back();
        QVERIFY(spinUntil([&] { return flow->done; }));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Three sizes in two themes give six rows, each named after its size and theme.
        for (const QSize size : {QSize(420, 800), QSize(1280, 800), QSize(1440, 900)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::screenName(QStringLiteral("start-session"), size, dark)))
                    << size << dark;
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Created before the Rig, so the widgets are built under the chosen theme and are
        // destroyed before the theme object is.
        testing_support::ScreenTheme theme(dark);
        Rig rig;
        // The Rig laid itself out at 900 by 700. The stack and the overlay host were given fixed
        // geometry and sit in no layout, so both must be resized by hand along with the window.
        rig.window.resize(size);
        rig.stack->setGeometry(rig.window.rect());
        rig.host->setGeometry(rig.window.rect());
        rig.open();
        rig.search(QStringLiteral("Pereira"));
        QVERIFY(rig.part<TapSurface>(QStringLiteral("start-session-patient"))->tap());
        spinUntil([] { return false; }, 300);
        QVERIFY_GEOMETRY(rig.dialog());
        QVERIFY(!testing_support::saveScreenshot(&rig.window, testing_support::screenName(QStringLiteral("start-session-dialog"), size, dark))
                     .isEmpty());
        // The consent picture's name carries the theme but not the size, so it is taken at one
        // width. At the others it would write to the same name again.
        if (size.width() != 1280)
            return;
        rig.search(QStringLiteral("Bentancor"));
        QVERIFY(rig.part<TapSurface>(QStringLiteral("start-session-patient"))->tap());
        Rig::settle();
        QVERIFY(rig.confirm()->tap());
        QVERIFY(spinUntil([&] { return rig.part<QWidget>(QStringLiteral("consent-warning-dialog")) != nullptr; }));
        spinUntil([] { return false; }, 300);
        QVERIFY(!testing_support::saveScreenshot(&rig.window, "consent-warning-dialog-" + theme.name()).isEmpty());
    }

    // "Iniciar sesión" while a recording runs (the sidebar stays on screen):
    // no picker whose "Iniciar" would do nothing, but the running recording
    // and a message that says why.
    void aRunningRecordingIsShownInsteadOfAPicker_data()
    {
        QTest::addColumn<bool>("recordingOnTop");
        QTest::newRow("on the recording") << true;
        QTest::newRow("on a page above it") << false;
    }
    void aRunningRecordingIsShownInsteadOfAPicker()
    {
        QFETCH(bool, recordingOnTop);
        Rig rig;
        core::SnackbarService snackbars(rig.time);
        snackbars.attach(rig.host);
        SessionLaunchService launch(int(DialogType::startSession), rig.dialogs, rig.navigation, &snackbars);
        // This outcome stays pending while the recording page is in the stack, which is how the
        // check further down tells that the launch did not close it.
        auto recording = start(rig.navigation.navigateTo(QStringLiteral("/session-recording-view")));
        if (!recordingOnTop)
            start(rig.navigation.navigateTo(QStringLiteral("/patient-detail-view")));
        // Forgets the pages opened for the set-up, so the list shows what the launch opens by
        // itself.
        rig.opened.clear();
        auto flow = start(launch.startManualSession());
        QVERIFY(spinUntil([&] { return flow->done; }));
        QVERIFY(rig.dialog() == nullptr);
        // Nothing new was opened: when another page lay on top, the launch went back to the
        // recording already in the stack. The count of 1 below rules out a second recording page.
        QVERIFY(rig.opened.isEmpty());
        QCOMPARE(rig.navigation.currentRoute(), QStringLiteral("/session-recording-view"));
        QCOMPARE(rig.navigation.pageStack().count(QStringLiteral("/session-recording-view")), 1);
        QCOMPARE(snackbars.currentMessage(),
                 QStringLiteral("Ya hay una grabación en curso. Finalizala antes de iniciar otra sesión."));
        QVERIFY(!recording->done);
        // The recording ends at once (for the uploads page): the message
        // about it leaves with it instead of covering the next page.
        start(rig.navigation.replaceWith(QStringLiteral("/pending-uploads-view")));
        QVERIFY(spinUntil([&] { return rig.navigation.currentRoute() == QStringLiteral("/pending-uploads-view"); }));
        QVERIFY(spinUntil([&] { return snackbars.currentMessage().isEmpty(); }));
        // Another message later stays its time.
        snackbars.showSnackbar(QStringLiteral("Mensaje copiado"));
        // Same kind of navigation as before, but with an unrelated message on show. It must stay,
        // so leaving a page clears the recording notice and not whatever message is there.
        start(rig.navigation.navigateTo(QStringLiteral("/patient-detail-view")));
        QCoreApplication::processEvents();
        QCOMPARE(snackbars.currentMessage(), QStringLiteral("Mensaje copiado"));
    }

    void closingOpensNothing()
    {
        Rig rig;
        SessionLaunchService launch(int(DialogType::startSession), rig.dialogs, rig.navigation);
        auto flow = start(launch.startManualSession());
        QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
        // Closing answers the dialog without a session, so the flow must finish rather than hang,
        // and no page may open.
        QVERIFY(rig.part<DesktopIconButton>(QStringLiteral("start-session-close"))->tap());
        QVERIFY(spinUntil([&] { return flow->done; }));
        QVERIFY(rig.opened.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the .moc generated for
// it has to be included here, after the class.
QTEST_MAIN(TestStartSessionDialog)
#include "test_start_session_dialog.moc"
