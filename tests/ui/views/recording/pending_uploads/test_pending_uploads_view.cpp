/*
 * Tests the pending uploads screen against a rig with a recording store, an upload queue and a
 * test server whose faults are scripted. A test usually stores recordings and sets faults first,
 * then builds a Screen, whose opening starts a refresh that makes the queue recover what is
 * stored. rig.drive moves the queue forward until a condition holds, and spinUntil lets the cards
 * catch up with it. Checks look at both ends: the chip, hint and buttons of a card, and the
 * folders and requests in the rig.
 */
#include "ui/views/recording/pending_uploads/pending_uploads_view.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "fakes/fake_system_theme.h"
#include "support/screenshots.h"
#include "support/run_sync.h"
#include "support/upload_rig.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/views/recording/pending_uploads/pending_upload_card.h"
#include "ui/views/recording/pending_uploads/pending_uploads_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/recording/upload_progress_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using models::PendingUploadStatus;
using testing_support::UploadRig;
using testing_support::runSync;

namespace {

// Tests shift this by whole units to get other start times: minus 86'400'000 ms is the day before
// at the same hour, minus 3'600'000 ms is 06:00 local time on the same day.
constexpr qint64 kTenUtc = 1'767'261'600'000; // 2026-01-01 10:00 UTC, 07:00 in Montevideo

// The pending uploads screen in a window of its own, over a rig whose store
// and queue the test fills.
struct Screen {
    // The page factory keeps a reference to the rig, and the view model is given the rig's queue,
    // so the rig must outlive the screen. Tests declare it first for that reason.
    explicit Screen(UploadRig &rig, int width = 420)
    {
        window.resize(width, 900);
        navigator = new QStackedWidget(&window);
        navigator->resize(window.size());
        overlay = new core::OverlayHost(&window, &navigation);
        // Attached before the page is built, as the view model receives this dialog service and
        // asks for its confirmations through it.
        dialogs.attach(overlay);
        navigation.setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
            if (path == QLatin1String("/pending-uploads-view"))
                return new PendingUploadsView(new PendingUploadsViewModel(*rig.queue, navigation, &dialogs));
            // Other routes get a bare widget named after the path, which is enough to have a page
            // to go back to.
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        navigation.attach(navigator);
        // Puts a page beneath the one under test, so that the back button has somewhere to lead.
        navigation.clearStackAndShow(QStringLiteral("/today-view"));
        // The navigation is started and its outcome not waited for. The page is taken from
        // currentPage() just below, so it has to exist by the time start returns.
        testing_support::start(navigation.navigateTo(QStringLiteral("/pending-uploads-view")));
        window.show();
        overlay->setGeometry(window.rect());
        view = qobject_cast<PendingUploadsView *>(navigation.currentPage());
    }

    // The button of the open confirmation (a closed one may linger until its
    // deferred deletion), or none.
    QPushButton *dialogButton(const char *name) const
    {
        for (QPushButton *button : window.findChildren<QPushButton *>(QString::fromLatin1(name)))
            if (button->isVisible())
                return button;
        return nullptr;
    }

    // Searches the widget tree anew on each call, so a waiting loop sees cards come and go. A
    // pointer kept from an earlier call is good only while that card stays on the screen.
    QList<PendingUploadCard *> cards() const
    {
        return view->findChildren<PendingUploadCard *>(QStringLiteral("pending-upload-card"));
    }
    // Matches on the card's "sesionId" property and gives null when no card has it, which waiting
    // code uses to tell that a card has not appeared yet.
    PendingUploadCard *card(const QString &sesionId) const
    {
        for (PendingUploadCard *card : cards())
            if (card->property("sesionId").toString() == sesionId)
                return card;
        return nullptr;
    }
    // Finds a part of a card by object name, and gives null when the card has no such part of type
    // T. Callers use the result directly, so name and type must both fit.
    template<typename T>
    static T *in(QWidget *card, const char *name)
    {
        return card->findChild<T *>(QString::fromLatin1(name));
    }

    // The services are declared before the window and so destroyed after it. The view lives in the
    // window, and its view model was handed both of them.
    core::NavigationService navigation;
    core::DialogService dialogs;
    QWidget window;
    QStackedWidget *navigator = nullptr;
    core::OverlayHost *overlay = nullptr;
    // A QPointer turns null when the page is deleted, which can happen once navigation has left
    // it.
    QPointer<PendingUploadsView> view;
};

// A recorded session left by an earlier run: `sent` of `total` tramos
// delivered, the recording finished with `seconds`.
void storeRecording(UploadRig &rig, const QString &id, const QString &nombre, int sent, int total, int seconds,
                    qint64 startedAtMs)
{
    runSync(rig.store->beginSession(id, QStringLiteral("p-") + id.left(8), nombre, std::nullopt, false, false, false,
                                    QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC)));
    // With sent 1 and total 2, both tramos are written, then tramo 0 is marked enviado and loses
    // its audio while tramo 1 keeps its own and is still to be sent. This leaves the same traces
    // as a delivery without any request to the server.
    for (int i = 0; i < total; ++i) {
        rig.writeTramo(id, i);
        if (i < sent) {
            runSync(rig.store->updateChunkState(id, i, TramoQueueState::enviado, 1));
            runSync(rig.store->deleteChunk(id, i));
        }
    }
    // Takes the full count, delivered tramos included, so that a card can say "1 de 2". With sent
    // equal to total no audio is left, and the finish call is the one thing still due.
    runSync(rig.store->markFinalized(id, total, seconds));
}

// One session in each state the queue reports while online:
// uploading, failed, finishing and waiting.
struct EveryStatus {
    // The order of steps matters. The two stored recordings are brought in by one recovery, and
    // the two live sessions are added afterwards, so that the recovery does not touch them. On
    // return, requests are still held at the server; a test that is done lets them go.
    explicit EveryStatus(UploadRig &rig)
    {
        failed = rig.newSesion(QStringLiteral("Bruno Castro"));
        storeRecording(rig, failed, QStringLiteral("Bruno Castro"), 0, 1, 61, kTenUtc);
        // Every recovery sends a failed tramo that still has its audio again.
        rig.server.faults().answerNext(rig.tramoPath(failed, 0).toUtf8(),
                                       DevReply::json(409, nlohmann::ordered_json::object()), 10);
        finishing = rig.newSesion(QStringLiteral("Carolina Méndez"));
        storeRecording(rig, finishing, QStringLiteral("Carolina Méndez"), 2, 2, 125, kTenUtc - 86'400'000);
        // Holding the finish call keeps this session in its finishing state, since its two tramos
        // are already delivered and nothing else remains to be done for it.
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(finishing).toUtf8(), 10);
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        // Waits for the refusal to arrive, so that the error is settled before more work enters
        // the queue.
        QVERIFY(rig.drive([&] { return rig.queue->pendingForSesion(failed)->status == PendingUploadStatus::error; }));

        waiting = rig.newSesion(QStringLiteral("Diego Suárez"));
        rig.begin(waiting);
        rig.queue->bind(waiting, QStringLiteral("p-diego"), QStringLiteral("Diego Suárez"));
        // This tramo is delivered, but the recording is not finalized, so the session stays in the
        // queue as waiting with "1 de 1" processed.
        rig.queue->enqueue(rig.writeTramo(waiting, 0));
        QVERIFY(rig.drive([&] { return rig.queue->missingCount() == 0; }));

        uploading = rig.newSesion(QStringLiteral("ana maría lópez"));
        rig.begin(uploading);
        // Set before the tramos are enqueued; otherwise the first could reach the server and be
        // answered before the hold is in place.
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(uploading).toUtf8(), 10);
        rig.queue->bind(uploading, QStringLiteral("p-ana"), QStringLiteral("ana maría lópez"));
        rig.queue->enqueue(rig.writeTramo(uploading, 0));
        rig.queue->enqueue(rig.writeTramo(uploading, 1));
        // Requests standing at the server show that this session is caught in the middle of its
        // upload, neither waiting nor done.
        QVERIFY(rig.drive([&] { return rig.server.heldCount() == 2; }, 1000));
    }

    QString failed, finishing, waiting, uploading;
};

// A finished recording whose every finish call times out: once the queue
// has given up, its card shows the error and "Reintentar".
QString finishThatGaveUp(UploadRig &rig)
{
    const QString id = rig.newSesion(QStringLiteral("Elena Ríos"));
    // One of the two tramos still has to be uploaded, so the queue first delivers that one and
    // then starts on its finish calls.
    storeRecording(rig, id, QStringLiteral("Elena Ríos"), 1, 2, 100, kTenUtc - 2 * 86'400'000);
    // The hold covers exactly as many calls as the queue tries by itself. The next one, sent by a
    // retry, gets a normal answer.
    rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(id).toUtf8(),
                             TramoUploadQueueService::kMaxFinishAttempts);
    return id;
}

// A recording cut by a crash in a run whose key lived in memory only: the
// next run cannot open it.
QString recordingWithAKeyGone(UploadRig &rig)
{
    // That run found no keyring; this one has one again.
    rig.keys.isReachable = false;
    // The rig has to be reopened after the keyring is switched off, so that the run which makes
    // the recording starts without one. The second reopen, after it is switched on again, begins a
    // run that lacks the first run's key.
    rig.reopen();
    const QString id = rig.newSesion(QStringLiteral("Federico Núñez"));
    // Begins the session directly instead of through storeRecording, which would mark it
    // finalized; a recording cut by a crash has no such mark.
    runSync(rig.store->beginSession(id, QStringLiteral("p-federico"), QStringLiteral("Federico Núñez"), std::nullopt,
                                    false, false, false, QDateTime::fromMSecsSinceEpoch(kTenUtc - 3'600'000, Qt::UTC)));
    runSync(rig.store->appendPcm(id, testing_support::pcmOf(130.0)));
    rig.writeTramo(id, 0);
    rig.writeTramo(id, 1);
    rig.keys.isReachable = true;
    rig.reopen();
    return id;
}

QString themeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

class TestPendingUploadsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fonts and the clinic's time zone are set up once for the whole class, because the
        // pictures depend on the first and the times on the cards on the second.
        AppFonts::loadAll();
        ClinicTime::ensureInitialized();
    }

    void withNothingPendingOnlyTheEmptyStateShows()
    {
        UploadRig rig;
        Screen screen(rig);
        // Opening the screen starts a refresh, so the empty state is checked once that refresh is
        // no longer busy.
        QVERIFY(rig.drive([&] { return !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()); }));
        QVERIFY(screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-empty"))->isVisible());
        // The summary is found and must be hidden: the view keeps the widget and switches its
        // visibility.
        QVERIFY(!screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-summary"))->isVisible());
        QCOMPARE(screen.cards().size(), 0);
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-empty-title"))->text(),
                 QStringLiteral("Todo está procesado"));
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-title"))->text(),
                 QStringLiteral("Sesiones pendientes de procesar"));
        // The back button leaves the screen.
        auto *back = screen.view->findChild<CircleIconButton *>(QStringLiteral("nav-back"));
        QCOMPARE(back->params().label, QStringLiteral("Volver"));
        back->params().onTap();
        QCOMPARE(screen.navigation.currentRoute(), QStringLiteral("/today-view"));
    }

    void everyCardShowsItsStatus()
    {
        UploadRig rig;
        EveryStatus sessions(rig);
        // Built after the sessions have reached their states, so the cards start from a queue that
        // already knows the four of them.
        Screen screen(rig);
        // The screen's own recovery sends the failed tramo once more; it fails again.
        QVERIFY(rig.drive([&] {
            // Three things have to meet: the four cards exist, the opening refresh is over, and
            // the failed session has come back to its error after being sent again.
            return screen.cards().size() == 4 && !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()) &&
                rig.queue->pendingForSesion(sessions.failed)->status == PendingUploadStatus::error;
        }, 1000));
        // The condition never holds and the limit is 0, so this serves as a last round of pending
        // work before the cards are read.
        rig.drive([] { return false; }, 0);
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-summary"))->text(),
                 QStringLiteral("4 sesiones por procesar"));

        // An empty hint means that the hint must be hidden; the text is compared only when one is
        // expected.
        struct Expected {
            QString id, chip, hint, when, progress;
            bool retry;
            bool indeterminate;
        };
        // Lengths are expected to round up to whole minutes: 61 s reads "2 min" and 125 s reads "3
        // min". The two live sessions were not finalized and show "Sesión pendiente" in place of a
        // date and length. The finishing one has an indeterminate bar, though its label still
        // counts "2 de 2".
        const QList<Expected> expected{
            {sessions.failed, QStringLiteral("Error"), QStringLiteral("No se pudo procesar. Reintentá."),
             QStringLiteral("Jue 1 ene · 07:00 · 2 min"), QStringLiteral("0 de 1 minutos procesados"), true, false},
            {sessions.finishing, QStringLiteral("Finalizando"),
             QStringLiteral("Audio completo. Preparando la nota de la sesión."),
             QStringLiteral("Mié 31 dic · 07:00 · 3 min"), QStringLiteral("2 de 2 minutos procesados"), false, true},
            {sessions.waiting, QStringLiteral("En cola"), QStringLiteral("Esperando turno para procesar."),
             QStringLiteral("Sesión pendiente"), QStringLiteral("1 de 1 minutos procesados"), true, false},
            {sessions.uploading, QStringLiteral("Procesando"), QString(), QStringLiteral("Sesión pendiente"),
             QStringLiteral("0 de 2 minutos procesados"), false, false},
        };
        for (const Expected &e : expected) {
            PendingUploadCard *card = screen.card(e.id);
            QVERIFY2(card, qPrintable(e.chip));
            QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label, e.chip);
            auto *hint = Screen::in<QWidget>(card, "pending-upload-hint");
            QCOMPARE(hint->isVisible(), !e.hint.isEmpty());
            if (!e.hint.isEmpty())
                QCOMPARE(Screen::in<TextLine>(card, "pending-upload-hint-text")->text(), e.hint);
            QCOMPARE(Screen::in<TextLine>(card, "pending-upload-when")->text(), e.when);
            auto *bar = Screen::in<UploadProgressBar>(card, "pending-upload-progress");
            QCOMPARE(bar->params().label, e.progress);
            QCOMPARE(bar->isIndeterminate(), e.indeterminate);
            QCOMPARE(Screen::in<AppButton>(card, "pending-upload-retry")->isVisible(), e.retry);
        }
        // The name appears as it was given, in lower case and with its accents.
        QCOMPARE(Screen::in<TextLine>(screen.card(sessions.uploading), "pending-upload-name")->text(),
                 QStringLiteral("ana maría lópez"));
        // Faults are cleared before the held requests are dropped, so that a request sent again
        // after the drop does not run into the same hold.
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void whileOfflineEveryCardButAFinishingOneShowsNoConnection()
    {
        UploadRig rig;
        // The probe address must be in place before the rig is reopened, so that the queue of the
        // new run works with it. No listener answers there, so a probe cannot report a connection.
        rig.probeAddress = testing_support::closedAddress();
        rig.reopen();
        EveryStatus sessions(rig);
        const QString offline = rig.newSesion(QStringLiteral("Elena Ríos"));
        storeRecording(rig, offline, QStringLiteral("Elena Ríos"), 0, 1, 40, kTenUtc);
        // The lost connections on this tramo, together with the probe that gets no answer, bring
        // the queue to report itself offline. The count is high so that repeated attempts do not
        // use it up.
        rig.server.faults().drop(rig.tramoPath(offline, 0).toUtf8(), 100);
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return rig.queue->isOffline(); }, 1000));
        // Four cards come from EveryStatus and the fifth from the recording added here.
        QVERIFY(rig.drive([&] { return screen.cards().size() == 5; }, 0));
        for (PendingUploadCard *card : screen.cards()) {
            // A finishing session has its audio delivered, so it keeps "Finalizando" and offers no
            // retry. The others change to "Sin conexión" with a retry, even the uploading one,
            // which offers none while online.
            const bool finishing = card->property("sesionId").toString() == sessions.finishing;
            QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label,
                     finishing ? QStringLiteral("Finalizando") : QStringLiteral("Sin conexión"));
            QCOMPARE(Screen::in<AppButton>(card, "pending-upload-retry")->isVisible(), !finishing);
        }
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void aCardIsUpdatedInPlaceAndRetryStartsAgain()
    {
        UploadRig rig;
        const QString id = rig.newSesion();
        storeRecording(rig, id, QStringLiteral("Ana María López"), 0, 1, 30, kTenUtc);
        // Set up for this one tramo before the screen opens, because the opening refresh is what
        // sends it. The retry further down then meets a server that accepts it.
        rig.server.faults().answerNext(rig.tramoPath(id, 0).toUtf8(),
                                       DevReply::json(409, nlohmann::ordered_json::object()));
        Screen screen(rig);
        // pendingForSesion is empty until the recovery has read the recording, so it is tested
        // before its status is used.
        QVERIFY(rig.drive([&] { return rig.queue->pendingForSesion(id) &&
                                       rig.queue->pendingForSesion(id)->status == PendingUploadStatus::error; }));
        // The screen follows the queue in real time; then let it settle.
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 1; }));
        rig.drive([] { return false; }, 0);
        PendingUploadCard *card = screen.cards().first();
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-summary"))->text(),
                 QStringLiteral("1 sesión por procesar"));
        // Runs the button's callback directly, which needs no click position and no visible
        // pointer.
        Screen::in<AppButton>(card, "pending-upload-retry")->params().onPressed();
        // Exactly one finish call shows that the retry carried the recording through to its end,
        // the upload of the tramo included. The card goes away after that, hence the second wait.
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1; }));
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
        rig.drive([] { return false; }, 0);
        QVERIFY(screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-empty"))->isVisible());
    }

    // One recording the server refuses beside one that is only slow (its
    // minute on the wire): each card says its own recording's state, the
    // slow one no error and no "Reintentar". A retry of a recording whose
    // minute is on the wire waits for that minute's answer and never sends
    // it a second time: the stand-in's log holds one copy.
    void aRefusedRecordingAndASlowOneEachShowTheirOwnState()
    {
        UploadRig rig;
        const QString refused = rig.newSesion(QStringLiteral("Bruno Castro"));
        storeRecording(rig, refused, QStringLiteral("Bruno Castro"), 0, 1, 50, kTenUtc);
        // The repeat count is far above what the queue can use in this test, so the refusal lasts
        // until the faults are cleared.
        rig.server.faults().status(rig.tramoPath(refused, 0).toUtf8(), 500, 1000);
        const QString slow = rig.newSesion(QStringLiteral("Carolina Méndez"));
        storeRecording(rig, slow, QStringLiteral("Carolina Méndez"), 0, 2, 100, kTenUtc - 86'400'000);
        // The hold takes one request. A second copy of the same tramo would pass through to the
        // server and show up in putsOf, which the checks below compare with 1.
        rig.server.faults().hold(rig.tramoPath(slow, 0).toUtf8(), 1);
        Screen screen(rig);
        QVERIFY(rig.drive([&] {
            // Both situations must exist at the same moment: the slow tramo on the wire and the
            // refused recording already in error. The summary is tested for null first, since the
            // recovery may not have reached that recording yet.
            const auto summary = rig.queue->pendingForSesion(refused);
            return rig.server.heldCount() == 1 && summary && summary->status == PendingUploadStatus::error;
        }, 2'000));
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 2; }));
        rig.drive([] { return false; }, 0);
        // Asks the queue itself before looking at the cards, so a failure tells whether the queue
        // or the screen mixed up the two recordings.
        QCOMPARE(rig.queue->uploadTrouble(refused), UploadTrouble::refused);
        QCOMPARE(rig.queue->uploadTrouble(slow), UploadTrouble::none);

        struct Expected {
            QString id, chip, hint;
            bool retry;
        };
        const QList<Expected> expected{
            {refused, QStringLiteral("Error"), QStringLiteral("No se pudo procesar. Reintentá."), true},
            {slow, QStringLiteral("Procesando"), QString(), false},
        };
        for (const Expected &e : expected) {
            PendingUploadCard *card = screen.card(e.id);
            QVERIFY2(card, qPrintable(e.chip));
            QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label, e.chip);
            QCOMPARE(Screen::in<QWidget>(card, "pending-upload-hint")->isVisible(), !e.hint.isEmpty());
            if (!e.hint.isEmpty())
                QCOMPARE(Screen::in<TextLine>(card, "pending-upload-hint-text")->text(), e.hint);
            QCOMPARE(Screen::in<AppButton>(card, "pending-upload-retry")->isVisible(), e.retry);
        }

        // A retry of the slow one while its minute is on the wire (the road
        // every "Reintentar" takes): the minute is answered at last and
        // counts; nothing is sent twice.
        auto retried = testing_support::start(screen.view->viewModel()->retry(*rig.queue->pendingForSesion(slow)));
        // Gives the retry a chance to act while the tramo is still held; a second copy sent at
        // this point would make the next check fail.
        rig.drive([] { return false; }, 0);
        QCOMPARE(rig.putsOf(slow, 0).size(), 1);
        rig.server.releaseHeld();
        // The folder disappears once the recording has been delivered and finished, so this covers
        // tramo 1 and the finish call as well as the released tramo 0.
        QVERIFY(rig.drive([&] { return retried->done && !rig.folderExists(slow); }, 60'000));
        QCOMPARE(rig.putsOf(slow, 0).size(), 1);
        QCOMPARE(rig.putsOf(slow, 1).size(), 1);
        QCOMPARE(rig.finishesOf(slow).size(), 1);
        // The neighbour's success must not change this card, which is still refused by the server.
        QCOMPARE(Screen::in<StatusChip>(screen.card(refused), "pending-upload-status")->params().label,
                 QStringLiteral("Error"));

        // The refused one's "Reintentar", once the server takes audio again.
        rig.server.faults().clear();
        // Waits for the slow recording's card to leave, so that the one card remaining is the
        // refused one whose button is pressed next.
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 1; }));
        Screen::in<AppButton>(screen.card(refused), "pending-upload-retry")->params().onPressed();
        QVERIFY(rig.drive([&] { return !rig.folderExists(refused); }, 60'000));
        QCOMPARE(rig.finishesOf(refused).size(), 1);
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
    }

    // The finish of a recovered recording times out every time: the card says
    // "Finalizando" while a call is due, then the error with "Reintentar",
    // which sends the finish once more.
    void aFinishThatGaveUpShowsItsErrorAndRetries()
    {
        UploadRig rig;
        const QString id = finishThatGaveUp(rig);
        Screen screen(rig);
        // The first finish call is held at the server here, which is the state in which the card
        // must say "Finalizando" and offer no retry.
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1; }));
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 1; }));
        PendingUploadCard *card = screen.cards().first();
        QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label, QStringLiteral("Finalizando"));
        QVERIFY(!Screen::in<AppButton>(card, "pending-upload-retry")->isVisible());
        // The limit is large because kMaxFinishAttempts calls have to time out one after another
        // before the queue gives up.
        QVERIFY(rig.drive([&] { return rig.queue->pendingForSesion(id)->status == PendingUploadStatus::error; },
                          900'000));
        // Still looks at the card found before the error, so the test also relies on the card
        // being updated in place and not replaced.
        QVERIFY(testing_support::spinUntil([&] {
            return Screen::in<StatusChip>(card, "pending-upload-status")->params().label == QStringLiteral("Error");
        }));
        QCOMPARE(Screen::in<TextLine>(card, "pending-upload-hint-text")->text(),
                 QStringLiteral("No se pudo procesar. Reintentá."));
        auto *bar = Screen::in<UploadProgressBar>(card, "pending-upload-progress");
        QVERIFY(!bar->isIndeterminate());
        // The audio arrived in full before the finish calls began, so the bar counts both minutes
        // and is determinate again, although the session is in error.
        QCOMPARE(bar->params().label, QStringLiteral("2 de 2 minutos procesados"));
        auto *retry = Screen::in<AppButton>(card, "pending-upload-retry");
        QVERIFY(retry->isVisible());
        retry->params().onPressed();
        QVERIFY(rig.drive([&] { return !rig.folderExists(id); }));
        // The automatic attempts plus the single one that the retry sent and the server answered.
        QCOMPARE(rig.finishesOf(id).size(), TramoUploadQueueService::kMaxFinishAttempts + 1);
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
    }

    // A recording that cannot be opened sits beside one that uploads: its
    // card says why and offers only "Descartar", which asks first.
    void anUnreadableRecordingIsShownAndCanBeDiscarded()
    {
        UploadRig rig;
        // Made first, because it reopens the rig twice. The readable recording is stored
        // afterwards under the key that is then in force.
        const QString lost = recordingWithAKeyGone(rig);
        const QString good = rig.newSesion(QStringLiteral("Ana María López"));
        storeRecording(rig, good, QStringLiteral("Ana María López"), 0, 1, 30, kTenUtc);
        // Starts a new run that finds both recordings on disk, as after a real restart.
        rig.reopen();
        Screen screen(rig);
        // Waiting until the good recording is finished and its folder gone shows that the
        // unreadable one beside it does not block the queue.
        QVERIFY(rig.drive([&] { return rig.finishesOf(good).size() == 1 && !rig.folderExists(good); }));
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 1; }));
        rig.drive([] { return false; }, 0);
        PendingUploadCard *card = screen.card(lost);
        QVERIFY(card);
        QCOMPARE(Screen::in<TextLine>(card, "pending-upload-name")->text(), QStringLiteral("Federico Núñez"));
        // The start is one hour before 07:00 local time, and the 130 s of audio round up to 3
        // minutes.
        QCOMPARE(Screen::in<TextLine>(card, "pending-upload-when")->text(), QStringLiteral("Jue 1 ene · 06:00 · 3 min"));
        QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label,
                 QStringLiteral("No se puede abrir"));
        const QString hint = Screen::in<TextLine>(card, "pending-upload-hint-text")->text();
        QVERIFY2(hint.contains(QStringLiteral("llavero del sistema")), qPrintable(hint));
        QVERIFY(hint.endsWith(QStringLiteral("Podés descartarla.")));
        QVERIFY(!Screen::in<UploadProgressBar>(card, "pending-upload-progress")->isVisible());
        QVERIFY(!Screen::in<AppButton>(card, "pending-upload-retry")->isVisible());
        auto *discard = Screen::in<AppButton>(card, "pending-upload-discard");
        QVERIFY(discard->isVisible());
        QCOMPARE(discard->params().label, QStringLiteral("Descartar"));
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-summary"))->text(),
                 QStringLiteral("1 sesión por procesar"));

        // "Cancelar" keeps it.
        discard->params().onPressed();
        QVERIFY(testing_support::spinUntil([&] { return screen.overlay->openCount() == 1; }));
        QCOMPARE(screen.window.findChild<QLabel *>(QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("¿Descartar esta grabación?"));
        QVERIFY(screen.window.findChild<QLabel *>(QStringLiteral("dialog-description"))
                    ->text()
                    .contains(QStringLiteral("Federico Núñez")));
        QCOMPARE(screen.dialogButton("dialog-secondary")->text(), QStringLiteral("Cancelar"));
        // The secondary button closes the confirmation and must change nothing; the folder and the
        // card are checked once the overlay is empty.
        screen.dialogButton("dialog-secondary")->click();
        QVERIFY(testing_support::spinUntil([&] { return screen.overlay->openCount() == 0; }));
        rig.drive([] { return false; }, 0);
        QVERIFY(rig.folderExists(lost));
        QCOMPARE(screen.cards().size(), 1);

        // "Descartar" deletes it from this computer.
        discard->params().onPressed();
        // This is a second confirmation. dialogButton picks the visible button, so a leftover of
        // the first one is not clicked by mistake.
        QVERIFY(testing_support::spinUntil([&] { return screen.overlay->openCount() == 1; }));
        screen.dialogButton("dialog-main")->click();
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
        // The folder is checked after the card has gone, so by the time the screen stops showing
        // the recording its audio must be deleted too.
        QVERIFY(!rig.folderExists(lost));
        QVERIFY(screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-empty"))->isVisible());
    }

    // The server no longer has the session whose audio waits (deleted, or a
    // back-end started again empty): the card says what happened and what is
    // left to do, offers no retry, and only "Descartar" deletes the audio.
    void aRecordingWhoseSessionTheServerLostIsKeptUntilDiscarded()
    {
        UploadRig rig;
        const QString id = rig.newSesion(QStringLiteral("Federico Núñez"));
        storeRecording(rig, id, QStringLiteral("Federico Núñez"), 0, 2, 130, kTenUtc - 3'600'000);
        // The session is removed after its recording was stored and before the new run starts, so
        // that run meets a server that does not know it. The check on remove makes sure that it
        // was there in the first place.
        QVERIFY(rig.server.sessions().remove(id));
        rig.reopen();
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return !rig.queue->recordingsGoneFromServer().isEmpty(); }));
        // The card can appear earlier with another state, so the wait is for the chip's text and
        // not just for the card.
        QVERIFY(testing_support::spinUntil([&] {
            PendingUploadCard *card = screen.card(id);
            return card && Screen::in<StatusChip>(card, "pending-upload-status")->params().label ==
                QStringLiteral("Sesión borrada");
        }));
        PendingUploadCard *card = screen.card(id);
        QCOMPARE(screen.cards().size(), 1);
        const QString hint = Screen::in<TextLine>(card, "pending-upload-hint-text")->text();
        QVERIFY2(hint.startsWith(QStringLiteral("El servidor de Halvora ya no tiene esta sesión")), qPrintable(hint));
        QVERIFY(hint.endsWith(QStringLiteral("Sigue guardado en esta compu hasta que lo descartes.")));
        QVERIFY(!Screen::in<AppButton>(card, "pending-upload-retry")->isVisible());
        auto *discard = Screen::in<AppButton>(card, "pending-upload-discard");
        QVERIFY(discard->isVisible());
        QCOMPARE(discard->params().label, QStringLiteral("Descartar"));
        QCOMPARE(screen.view->findChild<TextLine *>(QStringLiteral("pending-uploads-summary"))->text(),
                 QStringLiteral("1 sesión por procesar"));
        // Learning that the session is gone must not delete the audio by itself; the folder is
        // still there until the button below is used.
        QVERIFY(rig.folderExists(id));

        discard->params().onPressed();
        QVERIFY(testing_support::spinUntil([&] { return screen.overlay->openCount() == 1; }));
        // The confirmation has its own wording for this case, apart from the one used for an
        // unreadable recording.
        QVERIFY(screen.window.findChild<QLabel *>(QStringLiteral("dialog-description"))
                    ->text()
                    .contains(QStringLiteral("El servidor ya no tiene esta sesión")));
        screen.dialogButton("dialog-main")->click();
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
        QVERIFY(!rig.folderExists(id));
        QVERIFY(screen.view->findChild<QWidget *>(QStringLiteral("pending-uploads-empty"))->isVisible());
    }

    // The keyring is locked at the start: the recording sealed with its key
    // waits, says why and what to do, and offers nothing to discard or retry;
    // the next start with the keyring unlocked sends it.
    void aRecordingWaitingForTheKeyringSaysWhatToDo()
    {
        UploadRig rig;
        const QString id = rig.newSesion(QStringLiteral("Federico Núñez"));
        storeRecording(rig, id, QStringLiteral("Federico Núñez"), 0, 2, 130, kTenUtc - 3'600'000);
        // Switched on after the recording was sealed, so the key exists and is merely not handed
        // out to the next run. This differs from recordingWithAKeyGone, where the key was lost
        // with its run.
        rig.keys.answersNoKey = true;
        rig.reopen();
        {
            // The inner block destroys this screen before the rig is reopened below, because its
            // view model refers to the queue of the current run.
            Screen screen(rig);
            QVERIFY(rig.drive([&] { return !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()); }));
            QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 1; }));
            PendingUploadCard *card = screen.card(id);
            QVERIFY(card);
            QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label,
                     QStringLiteral("Esperando el llavero"));
            const QString hint = Screen::in<TextLine>(card, "pending-upload-hint-text")->text();
            QVERIFY2(hint.contains(QStringLiteral("desbloqueá el llavero y volvé a abrir Halvora")), qPrintable(hint));
            // The hint must not take this case for the one where the computer had no keyring: here
            // the recording can still be opened later, so it must not be described as lost.
            QVERIFY2(!hint.contains(QStringLiteral("no tenía un llavero")), qPrintable(hint));
            QVERIFY(!Screen::in<AppButton>(card, "pending-upload-discard")->isVisible());
            QVERIFY(!Screen::in<AppButton>(card, "pending-upload-retry")->isVisible());
            QVERIFY(!Screen::in<UploadProgressBar>(card, "pending-upload-progress")->isVisible());
            // Nothing may be sent while the key is missing, not even in part.
            QCOMPARE(rig.putsOf(id, 0).size() + rig.putsOf(id, 1).size(), 0);
        }
        rig.keys.answersNoKey = false;
        rig.reopen();
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
        // Each minute arrives exactly once in the second run, so the wait for the key neither lost
        // nor doubled any audio.
        QCOMPARE(rig.putsOf(id, 0).size(), 1);
        QCOMPARE(rig.putsOf(id, 1).size(), 1);
    }

    // A full disk, then a crash: the recording cannot be prepared for sending,
    // so its card says why and what to do; with room again "Reintentar" sends
    // and finishes it, and the card that follows tells how much audio lived
    // only in memory and was lost, until the therapist has read it.
    void aRecordingWaitingForRoomThenToldWhatWasLost()
    {
        UploadRig rig;
        const QString id = rig.memoryRecordingCutByACrash();
        Screen screen(rig);
        QVERIFY(rig.drive([&] { return !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()); }));
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().size() == 1; }));
        // Lets the queue and the cards come to rest before the texts are read.
        rig.drive([] { return false; }, 0);
        PendingUploadCard *card = screen.card(id);
        QVERIFY(card);
        QCOMPARE(Screen::in<TextLine>(card, "pending-upload-name")->text(), QStringLiteral("Agustina Ferreira"));
        QCOMPARE(Screen::in<StatusChip>(card, "pending-upload-status")->params().label, QStringLiteral("Disco lleno"));
        QString hint = Screen::in<TextLine>(card, "pending-upload-hint-text")->text();
        QVERIFY2(hint.contains(QStringLiteral("No se perdió nada de lo guardado")), qPrintable(hint));
        QVERIFY(hint.endsWith(QStringLiteral("liberá espacio en el disco y tocá Reintentar.")));
        QVERIFY(!Screen::in<UploadProgressBar>(card, "pending-upload-progress")->isVisible());
        QVERIFY(!Screen::in<AppButton>(card, "pending-upload-discard")->isVisible());
        auto *retry = Screen::in<AppButton>(card, "pending-upload-retry");
        QVERIFY(retry->isVisible());

        // Still full: "Reintentar" leaves it as it was, and nothing is finished.
        retry->params().onPressed();
        // The condition is never true, so the whole limit passes. That gives the retry time to do
        // something, and the checks below show that it did not.
        rig.drive([] { return false; }, 5'000);
        QCOMPARE(screen.cards().size(), 1);
        QCOMPARE(Screen::in<StatusChip>(screen.card(id), "pending-upload-status")->params().label,
                 QStringLiteral("Disco lleno"));
        QCOMPARE(rig.finishesOf(id).size(), 0);

        rig.freeTheDisk();
        // The card is looked up again, as the retry above may have rebuilt it.
        Screen::in<AppButton>(screen.card(id), "pending-upload-retry")->params().onPressed();
        QVERIFY(rig.drive([&] { return rig.finishesOf(id).size() == 1 && !rig.folderExists(id); }));
        // The card of the finished recording gives way to one with the same session id that
        // reports the loss. The count stays at 1 across the change, so the wait needs the chip's
        // text as well.
        QVERIFY(testing_support::spinUntil([&] {
            PendingUploadCard *told = screen.card(id);
            return screen.cards().size() == 1 && told &&
                Screen::in<StatusChip>(told, "pending-upload-status")->params().label == QStringLiteral("Audio perdido");
        }));
        rig.drive([] { return false; }, 0);
        card = screen.card(id);
        hint = Screen::in<TextLine>(card, "pending-upload-hint-text")->text();
        // The two amounts belong to one recording: 125 s were saved or sent and are kept, and 25 s
        // that existed only in memory are lost.
        QVERIFY2(hint.contains(QStringLiteral("Los 2 min 5 s de audio que quedaron guardados o enviados")),
                 qPrintable(hint));
        QVERIFY2(hint.contains(QStringLiteral("Los 25 s grabados después estaban solo en la memoria")), qPrintable(hint));
        QVERIFY(!Screen::in<AppButton>(card, "pending-upload-retry")->isVisible());
        // The button has the object name of the discard button, but it bears another label and
        // simply puts the message away.
        auto *understood = Screen::in<AppButton>(card, "pending-upload-discard");
        QVERIFY(understood->isVisible());
        QCOMPARE(understood->params().label, QStringLiteral("Entendido"));
        understood->params().onPressed();
        QVERIFY(testing_support::spinUntil([&] { return screen.cards().isEmpty(); }));
        // The recording is already finished and has nothing left to delete, so no confirmation may
        // open here.
        QCOMPARE(screen.overlay->openCount(), 0);
    }

    void f5Refreshes()
    {
        UploadRig rig;
        Screen screen(rig);
        // The opening refresh must be over first; otherwise it could pick up the recording stored
        // next, and the test would not show what refresh() does.
        QVERIFY(rig.drive([&] { return !screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()); }));
        const QString id = rig.newSesion();
        storeRecording(rig, id, QStringLiteral("Ana María López"), 0, 1, 30, kTenUtc);
        // Keeps the tramo at the server, so that the card stays on the screen instead of vanishing
        // after a quick upload.
        rig.server.faults().hold(rig.tramoPath(id, 0).toUtf8(), 10);
        // The recording is written to the store alone, and the queue learns of it through a
        // refresh.
        QVERIFY(screen.cards().isEmpty());
        QVERIFY(screen.view->screen()->refresh());
        QVERIFY(rig.drive([&] { return screen.cards().size() == 1; }, 1000));
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("state");
        // Two themes, two widths and eight states give 32 rows, with names such as
        // "statuses-420-light".
        for (bool dark : {false, true})
            for (int width : {420, 1100})
                for (const char *state :
                     {"statuses", "offline", "empty", "unreadable-and-gave-up", "disk-full", "audio-lost", "awaiting-key",
                      "session-gone"})
                    QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3").arg(state).arg(width).arg(themeName(dark))))
                        << dark << width << QString::fromLatin1(state);
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(QString, state);
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        // Installed before the screen is built, so its widgets are created in the wanted theme.
        controller.install();
        UploadRig rig;
        std::unique_ptr<EveryStatus> sessions;
        // Done before any session is made, because reopening starts a new run, and the states set
        // up by EveryStatus belong to the run they were made in.
        if (state == QLatin1String("offline")) {
            rig.probeAddress = testing_support::closedAddress();
            rig.reopen();
        }
        // Besides naming a recording, these tell the wait further down which case it has: a string
        // left empty means that its case does not apply.
        QString gaveUp;
        QString cut;
        if (state == QLatin1String("disk-full") || state == QLatin1String("audio-lost")) {
            cut = rig.memoryRecordingCutByACrash(QStringLiteral("Agustina Ferreira"), kTenUtc - 3'600'000);
            if (state == QLatin1String("audio-lost")) {
                // Room is made and the recovery run before the screen opens, so the picture starts
                // from the message about the loss and not from the full disk.
                rig.freeTheDisk();
                QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
                QVERIFY(rig.drive([&] { return !rig.queue->lostAudio().isEmpty(); }));
            }
        } else if (state == QLatin1String("unreadable-and-gave-up")) {
            recordingWithAKeyGone(rig);
            gaveUp = finishThatGaveUp(rig);
            // Reopened after both recordings exist, so that one new run finds the unreadable one
            // and the one whose finish will time out.
            rig.reopen();
        } else if (state == QLatin1String("session-gone")) {
            cut = rig.newSesion(QStringLiteral("Federico Núñez"));
            storeRecording(rig, cut, QStringLiteral("Federico Núñez"), 0, 2, 130, kTenUtc - 3'600'000);
            QVERIFY(rig.server.sessions().remove(cut));
            rig.reopen();
        } else if (state == QLatin1String("awaiting-key")) {
            cut = rig.newSesion(QStringLiteral("Federico Núñez"));
            storeRecording(rig, cut, QStringLiteral("Federico Núñez"), 0, 2, 130, kTenUtc - 3'600'000);
            rig.keys.answersNoKey = true;
            rig.reopen();
        } else if (state != QLatin1String("empty")) {
            // Covers "statuses" and "offline", the two states that need the four sessions. In the
            // others the pointer stays null, and the wait below must not use it.
            sessions = std::make_unique<EveryStatus>(rig);
        }
        if (state == QLatin1String("offline")) {
            const QString offline = rig.newSesion(QStringLiteral("Elena Ríos"));
            storeRecording(rig, offline, QStringLiteral("Elena Ríos"), 0, 1, 40, kTenUtc);
            rig.server.faults().drop(rig.tramoPath(offline, 0).toUtf8(), 100);
        }
        Screen screen(rig, width);
        // The order of the branches matters. "session-gone" also fills cut, so it is tested before
        // the general branch for cut, and sessions is read last, when neither "empty" nor an
        // earlier branch has applied.
        rig.drive([&] {
            if (screen.view->viewModel()->busy(PendingUploadsViewModel::refreshKey()))
                return false;
            if (state == QLatin1String("offline"))
                return rig.queue->isOffline() && !rig.queue->isUploading();
            if (!gaveUp.isEmpty())
                return rig.queue->pendingForSesion(gaveUp) &&
                    rig.queue->pendingForSesion(gaveUp)->status == PendingUploadStatus::error;
            if (state == QLatin1String("session-gone"))
                return !rig.queue->recordingsGoneFromServer().isEmpty() && !screen.cards().isEmpty();
            if (!cut.isEmpty())
                return !screen.cards().isEmpty();
            // "empty" is tested first and ends the expression, because sessions is null in that
            // state.
            return state == QLatin1String("empty") ||
                rig.queue->pendingForSesion(sessions->failed)->status == PendingUploadStatus::error;
        }, gaveUp.isEmpty() ? 1000 : 900'000);
        rig.drive([] { return false; }, 0);
        screen.window.resize(width, 900);
        QCoreApplication::processEvents();
        // Takes the navigator and not the whole window, so the picture shows the page without the
        // overlay.
        const QString path = testing_support::saveScreenshot(
            screen.navigator, QStringLiteral("pending-uploads-%1-%2-%3").arg(state).arg(width).arg(themeName(dark)));
        QVERIFY(!path.isEmpty());
        rig.server.faults().clear();
        rig.server.dropHeld();
    }
};

QTEST_MAIN(TestPendingUploadsView)
#include "test_pending_uploads_view.moc"
