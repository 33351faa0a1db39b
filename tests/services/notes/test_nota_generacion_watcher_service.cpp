/*
 * Tests the watcher that tells the therapist when a session's note is ready or has failed,
 * wherever she is in the app. News reaches it on two paths, pushed by the notes hub or found by a
 * timed poll of the note, and either one must end the watch and show at most one snackbar. The
 * fixture runs a real local server and real widgets but a fake clock, so polls start only when a
 * test advances time. Tests script the server, spin the event loop until an effect shows, and use
 * roundTrip() before checking that something did not happen.
 */
#include "services/notes/nota_generacion_watcher_service.h"

#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/page_hold.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "dev_hub.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "notes_hub.h"
#include "platform/network_transport.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "services/recording/recording_gate.h"
#include "services/session/api_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

// The token is taken by value, so the coroutine keeps its own copy and does not depend on the
// caller's string while it is suspended.
core::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return token;
}

// Counts the snackbars that appear.
class SnackbarCounter : public QObject
{
public:
    // Counts since init() reset it. Snackbars already gone still count, which is how a notice
    // shown twice is noticed.
    int shown = 0;

protected:
    // Installed on the application, it sees the events of every object, so it finds snackbars
    // without knowing where they are created. Returning false lets each event go on to its
    // receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == u"snackbar")
            ++shown;
        return false;
    }
};

} // namespace

// The whole fixture is built anew for each test and each data row, so watched sessions, open pages
// and server requests do not carry over.
class TestNotaGeneracionWatcherService : public QObject
{
    Q_OBJECT

private:
    // Stands still until a test calls advance(), which makes the moment of each poll exact.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<QWidget> _window;
    // Plain pointers because init() hands both services to the locator; they must not be used once
    // cleanup() has reset it.
    core::NavigationService *_navigation = nullptr;
    NotasHubService *_hub = nullptr;
    std::unique_ptr<NotaGeneracionWatcherService> _watcher;
    SnackbarCounter _snackbars;
    // The arguments of each note page the factory built, in order; its size tells how many times a
    // note was opened.
    QList<QVariant> _openedWith;

    QString snackbarText() const
    {
        // Bars waiting for deferred deletion are still children of the window. They are deleted
        // first, so that the last one found is the one on screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto bars = _window->findChildren<QWidget *>(QStringLiteral("snackbar"));
        return bars.isEmpty() ? QString() : bars.last()->findChild<QLabel *>(QStringLiteral("snackbar-message"))->text();
    }

    void setNoteState(const QString &sesionId, int estado)
    {
        // A complete sample note with only its state changed, placed in the server's session data
        // where the next poll reads it.
        Json nota = devnotes::sampleNote(sesionId);
        nota["estado"] = estado;
        _server->sessions().setNota(sesionId, nota, QString::fromLatin1(devdemo::therapistId));
    }

    // Everything the hub sent before has reached the service.
    void roundTrip() { QVERIFY(runSync(_hub->join(QStringLiteral("ronda"), QStringLiteral("prueba")))); }

    // Counts how often the server was asked to leave a room. It reads the server's log, so a
    // request still on its way is not in it yet.
    int salirSesion() const
    {
        int count = 0;
        for (const auto &invocation : devnotes::notesHub(*_server).invocations())
            count += invocation.target == u"SalirSesion" ? 1 : 0;
        return count;
    }

private slots:
    // Builds from the bottom up: clock and server, then the network, then window and navigation,
    // and the watcher last. Later parts hold references to earlier ones, and cleanup() takes them
    // down with that in mind.
    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        devnotes::notesHub(*_server).setPingIntervalMs(0);
        const QString token = testing_support::devAccessToken(*_server);
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        _api->client().addInterceptor(std::make_unique<testing_support::BearerInterceptor>(token));

        _window = std::make_unique<QWidget>();
        _window->resize(600, 800);
        auto *stack = new QStackedWidget(_window.get());
        stack->setGeometry(0, 0, 600, 800);
        _navigation = new core::NavigationService;
        _openedWith.clear();
        // Builds blank pages named after their route, enough for stack and route checks, and keeps
        // the arguments when the note route is opened.
        _navigation->setPageFactory([this](const QString &path, const QVariant &arguments) -> QWidget * {
            if (path == QLatin1String(NotaGeneracionWatcherService::noteRoute))
                _openedWith.append(arguments);
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        _navigation->attach(stack);
        // Gives the stack a first page, which the tests later expect at its bottom.
        _navigation->clearStackAndShow(QStringLiteral("/today-view"));
        auto *host = new core::OverlayHost(_window.get(), _navigation);
        auto *snackbar = new core::SnackbarService(*_clock);
        snackbar->attach(host);
        // Children of a hidden window get no show event, so without this the snackbar counter
        // would stay at 0.
        _window->show();

        _hub = new NotasHubService(_server->baseUrl(), [token] { return tokenOf(token); }, *_clock);
        // The services must be registered before the watcher is built: it is given only the clock
        // and has to find the others through the locator.
        core::locator().replace<core::NavigationService>(_navigation);
        core::locator().replace<core::SnackbarService>(snackbar);
        core::locator().replace<NotasHubService>(_hub);
        core::locator().replace<SesionesApiService>(new SesionesApiService(*_api));
        _watcher = std::make_unique<NotaGeneracionWatcherService>(*_clock);
        // Reset and installed last, so that only snackbars from the test itself are counted.
        _snackbars.shown = 0;
        qApp->installEventFilter(&_snackbars);
    }

    void cleanup()
    {
        qApp->removeEventFilter(&_snackbars);
        // The watcher goes before the services it uses, and those before the window.
        _watcher.reset();
        core::locator().reset();
        _window.reset();
        // Objects released with deleteLater are deleted here, while the network, the server and
        // the clock still exist for their destructors.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // From here in reverse order of construction, since the client uses the transport and both
        // use the clock.
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    void aNoteFinishedOnTheHubIsAnnouncedAndOpens_data()
    {
        QTest::addColumn<QVariant>("name"); // invalid: none given
        QTest::addColumn<QString>("shownAs");
        QTest::newRow("no name") << QVariant() << "tu paciente";
        QTest::newRow("blank name") << QVariant(QStringLiteral("   ")) << "tu paciente";
        QTest::newRow("name trimmed") << QVariant(QStringLiteral("  Ana Pérez ")) << "Ana Pérez";
    }

    void aNoteFinishedOnTheHubIsAnnouncedAndOpens()
    {
        QFETCH(QVariant, name);
        QFETCH(QString, shownAs);
        // An invalid variant stands for no name at all, while the blank name is passed on as a
        // string; the two must end in the same wording.
        runSync(_watcher->watch(QStringLiteral("s1"),
                                name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt));
        // Watching joins the session's room under the owner name "watcher" and starts the timer as
        // well, so the note is found even if the hub stays silent.
        QCOMPARE(_hub->ownersOf(QStringLiteral("s1")), QStringList{"watcher"});
        QVERIFY(_watcher->isPolling());

        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1"));
        QVERIFY(spinUntil([&] { return _snackbars.shown == 1; }));
        QCOMPARE(snackbarText(), QStringLiteral("La nota de ") + shownAs + QStringLiteral(" está lista"));
        // Announcing ends the watch, and with no session left the timer stops.
        QVERIFY(_watcher->watched().isEmpty());
        QVERIFY(!_watcher->isPolling());
        // The watcher was the room's only owner: the room is left.
        QVERIFY(spinUntil([&] { return salirSesion() == 1; }));

        // The last button belongs to the newest snackbar, in case an older one is still in the
        // window.
        auto *button = _window->findChildren<QPushButton *>(QStringLiteral("snackbar-button")).last();
        QCOMPARE(button->text(), QStringLiteral("Ver nota"));
        button->click();
        // The click only starts the navigation, so the event loop has to run until the route
        // changes.
        QVERIFY(spinUntil([&] { return _navigation->currentRoute() == u"/session-note-view"; }));
        QCOMPARE(_openedWith.size(), 1);
        // The note page's own arguments, as every other road opens it.
        QVERIFY(_openedWith[0].canConvert<SessionNoteViewArguments>());
        QCOMPARE(_openedWith[0].value<SessionNoteViewArguments>().sesionId(), std::optional<QString>("s1"));
    }

    // A recording is live, on screen or under a page opened over it: "Ver
    // nota" starts nothing, so it opens the note over it as anywhere else,
    // never telling the therapist to finish it first; the recording stays
    // on the stack below, once.
    void verNotaWhileARecordingIsLiveOpensTheNoteOverIt_data()
    {
        QTest::addColumn<bool>("covered");
        QTest::newRow("recording on screen") << false;
        QTest::newRow("a record over the recording") << true;
    }

    void verNotaWhileARecordingIsLiveOpensTheNoteOverIt()
    {
        QFETCH(bool, covered);
        const QString recording = QStringLiteral("/session-recording-view");
        // The navigation is started without waiting for its result, as the page stays open for the
        // rest of the test.
        testing_support::start(_navigation->navigateTo(recording));
        if (covered)
            testing_support::start(_navigation->navigateTo(QStringLiteral("/patient-detail-view")));
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1"));
        QVERIFY(spinUntil([&] { return _snackbars.shown == 1; }));
        auto *button = _window->findChildren<QPushButton *>(QStringLiteral("snackbar-button")).last();
        QCOMPARE(button->text(), QStringLiteral("Ver nota"));
        button->click();
        QVERIFY(spinUntil([&] { return _navigation->currentRoute() == u"/session-note-view"; }));
        // The text shown when something is refused because of a running recording must not appear.
        QVERIFY(snackbarText() != RecordingGate::recordingRunningText());
        // A count of 1 rules out two mistakes at once: the recording page replaced by the note,
        // and the recording page pushed a second time.
        QCOMPARE(_navigation->pageStack().count(recording), 1);
        QCOMPARE(_openedWith.size(), 1);
        QCOMPARE(_openedWith[0].value<SessionNoteViewArguments>().sesionId(), std::optional<QString>("s1"));
    }

    // "Ver nota" pressed over a page whose change is on its way: the
    // therapist is told why nothing opens yet, and the note opens once the
    // answer is in, over the page the answer left.
    void verNotaOverAPageWaitingForItsAnswerOpensOnceAnswered()
    {
        testing_support::start(_navigation->navigateTo(QStringLiteral("/nuevo-paciente-view")));
        auto *model = new QObject(_navigation->currentPage());
        // While this hold exists and is not released, the page counts as waiting for its answer.
        // It is tied to an object that belongs to the page on screen.
        auto hold = std::make_unique<core::PageHold>(model);
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1"));
        QVERIFY(spinUntil([&] { return _snackbars.shown == 1; }));
        auto *button = _window->findChildren<QPushButton *>(QStringLiteral("snackbar-button")).last();
        QCOMPARE(button->text(), QStringLiteral("Ver nota"));
        button->click();
        QVERIFY(spinUntil([&] { return snackbarText() == core::PageHold::waitingText(); }));
        // The click was received, as the waiting text shows, but the page must still be in place.
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/nuevo-paciente-view"));
        // Released before the page is replaced, the order in which an answer arrives: first the
        // wait ends, then the result page takes over. The pending note must open above that result
        // page.
        hold->release();
        testing_support::start(_navigation->replaceWith(QStringLiteral("/nuevo-paciente-listo-view")));
        QVERIFY(spinUntil([&] { return _navigation->currentRoute() == u"/session-note-view"; }));
        // The form page is gone from the stack and the note lies over its successor, so going back
        // does not lead to a form already sent.
        QCOMPARE(_navigation->pageStack(), (QStringList{QStringLiteral("/today-view"),
                                                        QStringLiteral("/nuevo-paciente-listo-view"),
                                                        QStringLiteral("/session-note-view")}));
        // Once the note is open, the waiting message would be out of date, so it must be gone.
        QVERIFY(core::locator().get<core::SnackbarService>().currentMessage() != core::PageHold::waitingText());
        QCOMPARE(_openedWith.last().value<SessionNoteViewArguments>().sesionId(), std::optional<QString>("s1"));
    }

    // The note's own page on screen shows it arrive: no "La nota … está
    // lista · Ver nota" over it (nor the failure's notice), ready or failed,
    // reported by the hub or found by a poll. Any other page on screen,
    // another session's note, or this note's page under another page gets
    // the notice.
    void noNoticeOverTheNotesOwnPage_data()
    {
        QTest::addColumn<QString>("onScreen");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("byPoll");
        QTest::addColumn<bool>("announced");
        // Two outcomes, two ways of hearing of them and four screens make 16 rows.
        for (const bool ok : {true, false})
            for (const bool byPoll : {false, true}) {
                const QString how = QString(ok ? "ready" : "failed") + (byPoll ? ", polled" : ", on the hub");
                QTest::newRow(qPrintable(how + ", its note on screen")) << "s1" << ok << byPoll << false;
                QTest::newRow(qPrintable(how + ", another note on screen")) << "s2" << ok << byPoll << true;
                // The word after the space asks the test to open another page on top. The note's
                // page is then in the stack but not visible, so the notice is due.
                QTest::newRow(qPrintable(how + ", its note under the record")) << "s1 covered" << ok << byPoll << true;
                QTest::newRow(qPrintable(how + ", Hoy on screen")) << "" << ok << byPoll << true;
            }
    }

    void noNoticeOverTheNotesOwnPage()
    {
        QFETCH(QString, onScreen);
        QFETCH(bool, ok);
        QFETCH(bool, byPoll);
        QFETCH(bool, announced);
        NavigatorStateExtension navigation(*_navigation);
        // Takes the session id before the space, so "s1 covered" opens the note of s1. An empty
        // value leaves the start page on screen.
        if (!onScreen.isEmpty())
            testing_support::start(navigation.navigateToSessionNoteView(onScreen.section(QLatin1Char(' '), 0, 0)));
        if (onScreen.endsWith(QStringLiteral("covered")))
            testing_support::start(_navigation->navigateTo(QStringLiteral("/patient-detail-view")));
        // Checks the set-up before the watcher acts: only the uncovered page of s1 counts as
        // showing that note.
        QCOMPARE(navigation.showsSessionNoteView(QStringLiteral("s1")), onScreen == u"s1");
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        if (byPoll) {
            // The state is set before time moves, so the first poll already finds the note
            // finished (3) or failed (5).
            setNoteState(QStringLiteral("s1"), ok ? 3 : 5);
            _clock->advance(NotaGeneracionWatcherService::pollIntervalMs);
        } else if (ok) {
            devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1"));
        } else {
            devnotes::scriptNoteFailure(*_server, QStringLiteral("s1"), QStringLiteral("Sin audio"));
        }
        // Reported either way: the watch ends.
        QVERIFY(spinUntil([&] { return _watcher->watched().isEmpty(); }));
        // A snackbar that should not be there could still be on its way when the watch ends; the
        // extra exchange gives it time to appear before the count is read.
        roundTrip();
        QCOMPARE(_snackbars.shown, announced ? 1 : 0);
        if (announced)
            QCOMPARE(snackbarText(), ok ? QStringLiteral("La nota de Ana está lista")
                                        : QStringLiteral("No se pudo generar la nota de Ana"));
    }

    void theNoteScreensHoldKeepsTheRoom()
    {
        // The room now has two owners. When the watch ends only "watcher" is withdrawn, and the
        // room may be left only after its last owner is gone.
        QVERIFY(runSync(_hub->join(QStringLiteral("s1"), QStringLiteral("screen"))));
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1"));
        QVERIFY(spinUntil([&] { return _snackbars.shown == 1; }));
        // The join goes out after any leave request, so once it is answered such a request would
        // already be in the server's log and the zero below means something.
        roundTrip();
        QCOMPARE(salirSesion(), 0);
        QCOMPARE(_hub->ownersOf(QStringLiteral("s1")), QStringList{"screen"});
    }

    void aSessionNotWatchedIsNeverAnnounced()
    {
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        // The screen joins s9 so that its events really reach this client; otherwise the silence
        // would prove nothing about the watcher.
        QVERIFY(runSync(_hub->join(QStringLiteral("s9"), QStringLiteral("screen"))));
        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s9"));
        devnotes::scriptNoteFailure(*_server, QStringLiteral("s9"), QStringLiteral("Sin audio"));
        roundTrip();
        QCOMPARE(_snackbars.shown, 0);
        // The events of s9 must leave the watch on s1 untouched as well.
        QCOMPARE(_watcher->watched(), QStringList{"s1"});
    }

    void theHubAndAPollReportingTheSameNoteAnnounceItOnce()
    {
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        setNoteState(QStringLiteral("s1"), 3);
        _clock->advance(NotaGeneracionWatcherService::pollIntervalMs); // the poll starts...
        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1")); // ...and the hub reports too
        // Either path may win. The first to report ends the watch, and the other must then find
        // nothing left to announce.
        QVERIFY(spinUntil([&] { return _snackbars.shown == 1; }));
        // Let both paths finish, then more ticks.
        roundTrip();
        // A whole further interval shows that no later poll repeats the notice.
        _clock->advance(NotaGeneracionWatcherService::pollIntervalMs);
        roundTrip();
        QCOMPARE(_snackbars.shown, 1);
    }

    void pollsAnnounceFinishedAndFailedNotesOnly_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("message"); // empty: nothing shown
        QTest::newRow("queued") << 0 << "";
        QTest::newRow("correcting speakers") << 1 << "";
        QTest::newRow("writing") << 2 << "";
        // Ready and approved give the same text: for the therapist who is waiting, the note exists
        // in both cases.
        QTest::newRow("ready for review") << 3 << "La nota de Ana está lista";
        QTest::newRow("approved") << 4 << "La nota de Ana está lista";
        QTest::newRow("failed") << 5 << "No se pudo generar la nota de Ana";
    }

    void pollsAnnounceFinishedAndFailedNotesOnly()
    {
        QFETCH(int, estado);
        QFETCH(QString, message);
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        setNoteState(QStringLiteral("s1"), estado);
        // Counted from the current number, so requests made when the watch began do not disturb
        // the timing check.
        const int before = int(_server->requestsTo("/api/app/nota-clinica/s1").size());
        // One millisecond short of the interval nothing may be asked; the single millisecond added
        // next must bring exactly one request.
        _clock->advance(NotaGeneracionWatcherService::pollIntervalMs - 1);
        QCOMPARE(int(_server->requestsTo("/api/app/nota-clinica/s1").size()), before);
        _clock->advance(1);
        QVERIFY(spinUntil([&] { return _server->requestsTo("/api/app/nota-clinica/s1").size() == before + 1; }));
        if (message.isEmpty()) {
            // Lets the poll's answer come in first, since the request being logged does not yet
            // mean that the watcher has seen the reply.
            roundTrip();
            QCOMPARE(_snackbars.shown, 0);
            QCOMPARE(_watcher->watched(), QStringList{"s1"});
            QVERIFY(_watcher->isPolling());
            return;
        }
        QVERIFY(spinUntil([&] { return _snackbars.shown == 1; }));
        QCOMPARE(snackbarText(), message);
        // This also runs for state 5, so the failure notice has a button too and it opens the same
        // session's note.
        _window->findChildren<QPushButton *>(QStringLiteral("snackbar-button")).last()->click();
        QVERIFY(spinUntil([&] { return _openedWith.size() == 1; }));
        QCOMPARE(_openedWith[0].value<SessionNoteViewArguments>().sesionId(), std::optional<QString>("s1"));
    }

    void aFailedPollLeavesTheSessionWatched()
    {
        // No such session on the server: the note request answers 404.
        runSync(_watcher->watch(QStringLiteral("desconocida"), QStringLiteral("Ana")));
        _clock->advance(NotaGeneracionWatcherService::pollIntervalMs);
        QVERIFY(spinUntil([&] { return _server->requestsTo("/api/app/nota-clinica/desconocida").size() == 1; }));
        // By now the failed reply has had time to arrive. It must neither end the watch nor show a
        // notice, as a later poll may still find the note.
        roundTrip();
        QCOMPARE(_watcher->watched(), QStringList{"desconocida"});
        QCOMPARE(_snackbars.shown, 0);
        QVERIFY(_watcher->isPolling());
    }

    void oneTimerServesEveryWatchedSessionUntilTheLastFinishes()
    {
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana")));
        runSync(_watcher->watch(QStringLiteral("s2"), QStringLiteral("Luis")));
        // Watching s1 again replaces its name but adds no second entry, and it keeps its place
        // before s2.
        runSync(_watcher->watch(QStringLiteral("s1"), QStringLiteral("Ana María")));
        QCOMPARE(_watcher->watched(), (QStringList{"s1", "s2"}));
        QCOMPARE(_watcher->nameOf(QStringLiteral("s1")), QString("Ana María"));

        devnotes::scriptNoteGeneration(*_server, QStringLiteral("s1"));
        QVERIFY(spinUntil([&] { return _snackbars.shown == 1; }));
        QCOMPARE(snackbarText(), QString("La nota de Ana María está lista"));
        // One session has finished but s2 is still open, so the shared timer must go on running.
        QVERIFY(_watcher->isPolling());

        devnotes::scriptNoteFailure(*_server, QStringLiteral("s2"), QStringLiteral("Transcripción vacía"));
        QVERIFY(spinUntil([&] { return _snackbars.shown == 2; }));
        QCOMPARE(snackbarText(), QString("No se pudo generar la nota de Luis"));
        // With the last session reported, by failure this time, the timer has nothing left to
        // serve and stops.
        QVERIFY(!_watcher->isPolling());
        QVERIFY(_watcher->watched().isEmpty());
    }
};

QTEST_MAIN(TestNotaGeneracionWatcherService)
#include "test_nota_generacion_watcher_service.moc"
