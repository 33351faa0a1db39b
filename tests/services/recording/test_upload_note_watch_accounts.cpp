// The note of a recording belongs to the therapist who recorded it. Its
// finish goes on across a sign-out, and when the server answers it only
// afterwards, the note is watched for that therapist alone: while somebody
// else (or nobody) is signed in nothing of it is polled, no room of it is
// joined on the notes hub and nothing of it is announced; when the therapist
// signs in again, the note is announced to them. Against the stand-in over
// loopback, with the real session, queue, notes hub and watcher.

#include "services/notes/nota_generacion_watcher_service.h"

#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "dev_hub.h"
#include "dev_store.h"
#include "notes_hub.h"
#include "services/notes/notas_hub_service.h"
#include "services/session/auth_service.h"
#include "support/upload_rig.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using testing_support::UploadRig;

namespace {

// A free coroutine with its arguments by value: its frame keeps the texts for as long as the watch
// is suspended. The watcher is only pointed to and must outlive the task.
core::Task<> watchFor(NotaGeneracionWatcherService *watcher, QString sesionId, std::optional<QString> nombre,
                      std::optional<QString> owner)
{
    co_await watcher->watch(sesionId, nombre, owner);
}

// The texts of the snackbars that appear, as they appear.
class SnackbarTexts : public QObject
{
public:
    QStringList shown;

protected:
    // Installed on the application, so it sees the events of every widget. The text is read at the
    // moment of showing, and false lets each event go on to its widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == u"snackbar")
            if (auto *message = watched->findChild<QLabel *>(QStringLiteral("snackbar-message")))
                shown.append(message->text());
        return false;
    }
};

// A coroutine of its own for the same reason as watchFor: the pointer lives in its frame and not
// in the hub's lambda.
core::Task<std::optional<QString>> accessTokenOf(AuthService *auth)
{
    co_return co_await auth->freshAccessToken();
}

// Joins a real session, notes hub and watcher to the upload rig. The queue asks the session which
// account is active and hands a finished recording to the watcher with its owner; the watcher and
// the hub both follow the session. All of them run on the rig's clock.
struct NoteWatchRig {
    NoteWatchRig()
    {
        // Reads auth when called, not now: until the session below exists the answer is nobody.
        upload.account = [this]() -> std::optional<QString> { return auth ? auth->activeAccount() : std::nullopt; };
        AuthService::Dependencies deps;
        deps.api = upload.api.get();
        deps.storage = &tokens;
        deps.scheduler = &upload.clock;
        deps.clock = &upload.clock;
        // Signing in or out changes no page here; the test looks only at snackbars, polls and
        // rooms.
        deps.clearStackAndShow = [](const QString &) {};
        auth = std::make_unique<AuthService>(deps);

        window = std::make_unique<QWidget>();
        window->resize(600, 800);
        auto *stack = new QStackedWidget(window.get());
        stack->setGeometry(0, 0, 600, 800);
        auto *navigation = new core::NavigationService;
        // Blank pages named by their path stand in for the program's real ones.
        navigation->setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        navigation->attach(stack);
        navigation->clearStackAndShow(QStringLiteral("/today-view"));
        auto *snackbar = new core::SnackbarService(upload.clock);
        snackbar->attach(new core::OverlayHost(window.get(), navigation));
        window->show();

        AuthService *session = auth.get();
        hub = new NotasHubService(upload.server.baseUrl(), [session] { return accessTokenOf(session); }, upload.clock);
        hub->followSessions(upload.api->sessionScope());
        core::locator().replace<core::NavigationService>(navigation);
        core::locator().replace<core::SnackbarService>(snackbar);
        core::locator().replace<NotasHubService>(hub);
        core::locator().replace<SesionesApiService>(new SesionesApiService(*upload.api));
        watcher = std::make_unique<NotaGeneracionWatcherService>(upload.clock);
        watcher->followSessionsOf(*auth);

        // The lambda below is no coroutine: it passes this pointer on to watchFor, so nothing
        // captured has to survive the call.
        NotaGeneracionWatcherService *to = watcher.get();
        upload.watchNote = [to](QString sesionId, std::optional<QString> nombre, std::optional<QString> owner) {
            return watchFor(to, sesionId, nombre, owner);
        };
        // Comes after account and watchNote are set, and before followSessionsOf, which has to
        // reach the queue that stays in use.
        upload.reopen();
        upload.queue->followSessionsOf(*auth);
        devnotes::notesHub(upload.server).setPingIntervalMs(0);
        qApp->installEventFilter(&snackbars);
    }

    // The order matters. The queue goes first, as its watchNote points to the watcher; the watcher
    // goes before the services in the locator; the session, a member, outlives them all. Deferred
    // deletions are run by hand, since no event loop is left to do it.
    ~NoteWatchRig()
    {
        qApp->removeEventFilter(&snackbars);
        upload.queue.reset();
        upload.store.reset();
        watcher.reset();
        core::locator().reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Gives the id of the user now signed in, or an empty text when there is none, so that the
    // test can tell the accounts apart.
    QString signIn(const char *email)
    {
        upload.finish(auth->loginWithPassword(QString::fromLatin1(email), QString::fromLatin1(devdemo::password)));
        return auth->userId().value_or(QString());
    }

    void signOut() { upload.finish(auth->logout()); }
    // Lets the full time pass, since the condition is never met.
    void idle(qint64 ms) { upload.drive([] { return false; }, ms); }

    // Counts from the start of the test, as the server's requests are not cleared: a zero late in
    // the test covers all the time before it.
    int notePolls(const QString &sesionId) const
    {
        return int(upload.server.requestsTo(QStringLiteral("/api/app/nota-clinica/%1").arg(sesionId).toUtf8()).size());
    }

    int joinsOf(const QString &sesionId)
    {
        int joins = 0;
        // Each match adds one. The arguments are checked to be a filled array before the first is
        // read, as other calls may carry none.
        for (const DevHub::Invocation &invocation : devnotes::notesHub(upload.server).invocations())
            joins += invocation.target.compare(QStringLiteral("UnirseSesion"), Qt::CaseInsensitive) == 0
                     && invocation.arguments.is_array() && !invocation.arguments.empty()
                     && invocation.arguments[0] == sesionId.toStdString();
        return joins;
    }


    // Declared first because the members below use its clock, and so destroyed last.
    UploadRig upload{QString(), UploadRig::Bearer::session};
    FakeSecureStore tokens{&upload.clock};
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<QWidget> window;
    // Registered with the locator, whose reset in the destructor ends its use; kept here for the
    // test's questions.
    NotasHubService *hub = nullptr;
    std::unique_ptr<NotaGeneracionWatcherService> watcher;
    SnackbarTexts snackbars;
};

} // namespace

class TestUploadNoteWatchAccounts : public QObject
{
    Q_OBJECT

private slots:
    void aFinishAnsweredAfterSignOutIsWatchedForItsOwnerAlone_data()
    {
        // Another therapist could have notes of their own to watch, a patient has none to hear of:
        // neither may touch the first therapist's.
        QTest::addColumn<QString>("next");
        QTest::newRow("another therapist signs in") << QString::fromLatin1(devdemo::reviewTherapistEmail);
        QTest::newRow("a patient signs in") << QString::fromLatin1(devdemo::patientEmail);
    }

    void aFinishAnsweredAfterSignOutIsWatchedForItsOwnerAlone()
    {
        QFETCH(QString, next);
        NoteWatchRig rig;
        UploadRig &u = rig.upload;
        const QString owner = rig.signIn(devdemo::therapistEmail);
        const QString id = u.newSesion(QStringLiteral("Agustina Ferreira"));
        u.begin(id);
        u.queue->bind(id, QStringLiteral("p-ana"), QStringLiteral("Agustina Ferreira"));
        u.queue->enqueue(u.writeTramo(id, 0));
        // The audio is all up before the finish is asked for, so the finish is the only thing left
        // unanswered at the sign-out.
        QVERIFY(u.drive([&] { return u.putsOf(id, 0).size() == 1 && !u.queue->isUploading(); }, 30'000));

        // The server holds the finish until the therapist has signed out.
        u.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(id).toUtf8());
        QVERIFY(u.finish(u.queue->markSessionFinalized(id, 1, 40)));
        // One held request means that the finish has reached the server; signing out before that
        // would test a finish not yet sent.
        QVERIFY(u.drive([&] { return u.server.heldCount() == 1; }, 10'000));
        rig.signOut();
        u.server.releaseHeld();
        // With nobody signed in the answer still counts: the folder is deleted and the watch is
        // taken up.
        QVERIFY(u.drive([&] { return !u.folderExists(id) && rig.watcher->watched().contains(id); }, 30'000));
        QCOMPARE(u.finishesOf(id).size(), 1);
        // The owner is the therapist who recorded, although the watch began after the sign-out.
        QCOMPARE(rig.watcher->ownerOf(id), std::optional<QString>(owner));
        QCOMPARE(rig.hub->ownersOf(id), QStringList());
        QVERIFY(!rig.watcher->isPolling());
        // The note is written meanwhile, and the hub would tell its room.
        u.server.sessions().setNota(id, devnotes::sampleNote(id), QString::fromLatin1(devdemo::therapistId));
        // Half a minute with a note ready and nobody signed in, time enough for a wrong poll to
        // show.
        rig.idle(30'000);

        // Somebody else: nothing of the first therapist's note.
        const QString other = rig.signIn(next.toUtf8().constData());
        // Guards the row itself: with the same account the silence checked below would mean
        // nothing.
        QVERIFY(other != owner);
        devnotes::scriptNoteGeneration(u.server, id);
        rig.idle(60'000);
        QCOMPARE(rig.notePolls(id), 0);
        QCOMPARE(rig.joinsOf(id), 0);
        QCOMPARE(rig.hub->ownersOf(id), QStringList());
        QVERIFY(rig.snackbars.shown.isEmpty());
        QVERIFY(!rig.watcher->isPolling());
        // The second sign-out must not wake the watch either.
        rig.signOut();
        rig.idle(30'000);
        QCOMPARE(rig.notePolls(id), 0);

        // The therapist is back and hears of the note, once.
        QCOMPARE(rig.signIn(devdemo::therapistEmail), owner);
        QVERIFY(u.drive([&] { return !rig.snackbars.shown.isEmpty(); }, 30'000));
        // Compares the whole list, so a snackbar shown to the other account or a double one fails
        // here.
        QCOMPARE(rig.snackbars.shown, QStringList{QStringLiteral("La nota de Agustina Ferreira está lista")});
        // At least one, since a hub that connects again may join the room again.
        QVERIFY(rig.joinsOf(id) >= 1);
        // Once announced, the note is no longer watched.
        QVERIFY(rig.watcher->watched().isEmpty());
        QVERIFY(!rig.watcher->isPolling());
        // Time for a second announcement, by a poll or by the hub, to show itself.
        rig.idle(30'000);
        QCOMPARE(rig.snackbars.shown.size(), 1);
    }
};

// The rig shows real widgets, so it needs the application object this macro makes, not the one
// without a GUI.
QTEST_MAIN(TestUploadNoteWatchAccounts)
#include "test_upload_note_watch_accounts.moc"
