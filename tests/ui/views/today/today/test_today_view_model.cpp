// The home screen's view model against the stand-in back-end: the day's
// loading, its failures, the auto-close notices and the consent gate.
#include "core/app_lifecycle.h"
#include "models/recording/upload_trouble.h"
#include "routing/route_arguments.h"
#include "support/today_rig.h"
#include "support/upload_rig.h"
#include "core/snackbar_service.h"
#include "dev_reply.h"
#include "ui/views/today/today/today_view_model.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using models::ReservationDto;
using models::TodaySession;
using models::TodaySessionStatus;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using testing_support::TodayRig;

namespace {

// These paths serve two purposes: they name the reads to hold or fail, and they let a test count
// requests. An unchanged count of reservation reads is how the tests below prove that a step did
// not load the whole day again.
const QByteArray kReservations = "/api/app/reservation";
const QByteArray kPending = "/api/app/staff/pending-requests";
const QByteArray kSesiones = "/api/app/sesiones";

// Takes the first match in list order and hands back a copy. The optional makes "no such row"
// comparable with the view model's own optional next session.
std::optional<TodaySession> firstWith(const QList<TodaySession> &rows, TodaySessionStatus status)
{
    for (const TodaySession &row : rows)
        if (row.status == status)
            return row;
    return std::nullopt;
}

} // namespace

// The slots share no members: each one builds its own view model and back-end. Where a view model
// talks to a rig, the rig is declared first, so the view model is destroyed before it. Services
// swapped in through the locator are registered before the view model under test is built. Because
// the class with Q_OBJECT lives in a .cpp, the .moc include at the end is required for it to link.
class TestTodayViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs one healthy load to its end, then checks both sides of it: the query the back-end
    // received and the state the view model made of the answers.
    void theDayLoadsOnTheClinicCalendar()
    {
        TodayRig rig;
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY2(!vm.hasErrorFor(TodayViewModel::contentKey()), qPrintable(vm.errorFor(TodayViewModel::contentKey())));
        QVERIFY(!vm.busy(TodayViewModel::contentKey()));
        QVERIFY(!vm.greetingName().isEmpty());
        // A name that is merely not empty could still be the placeholder text, so that text is
        // ruled out by itself.
        QVERIFY(vm.greetingName() != QStringLiteral("Nombre del terapeuta"));
        QVERIFY(!vm.dateLabel().isEmpty());

        // The clinic's day (Montevideo, UTC−3) asked as UTC instants.
        const QList<DevRequest> days = rig.gets(kReservations);
        QVERIFY(!days.isEmpty());
        // Midnight in Montevideo is 03:00 UTC, so 11 March runs from 2026-03-11T03:00:00 to
        // 2026-03-12T03:00:00. The first 19 characters hold the date and time to the second, which
        // leaves any fraction or zone suffix out of the comparison. A missing parameter becomes an
        // empty string and fails it.
        QCOMPARE(days.last().queryValue(QStringLiteral("DateFrom")).value_or(QString()).left(19),
                 QStringLiteral("2026-03-11T03:00:00"));
        QCOMPARE(days.last().queryValue(QStringLiteral("DateTo")).value_or(QString()).left(19),
                 QStringLiteral("2026-03-12T03:00:00"));
        const QList<DevRequest> sesiones = rig.gets(kSesiones);
        QVERIFY(!sesiones.isEmpty());
        // The recordings are asked for from seven days before the day's start: 11 March less 7 is
        // 4 March, again at 03:00 UTC. That is what lets a draft of an earlier day reach the home
        // screen.
        QCOMPARE(sesiones.last().queryValue(QStringLiteral("Desde")).value_or(QString()).left(19),
                 QStringLiteral("2026-03-04T03:00:00"));

        // The seeded day: sessions in start order, the first still ahead is next.
        QVERIFY(!vm.sessions().isEmpty());
        // Neighbours are compared in pairs, and equal starts are accepted.
        for (qsizetype i = 1; i < vm.sessions().size(); ++i)
            QVERIFY(*vm.sessions().at(i - 1).start <= *vm.sessions().at(i).start);
        QVERIFY(vm.nextSession());
        // Both sides are optionals, and two empty ones would compare equal; the check just before
        // keeps this from passing on a day without a next session.
        QCOMPARE(vm.nextSession(), firstWith(vm.sessions(), TodaySessionStatus::next));
        QVERIFY(vm.nextPatient());
        QVERIFY(vm.sessionNumber());
        // The number is that of the session about to happen: a patient with 4 sessions behind them
        // is shown as coming to session 5.
        QCOMPARE(*vm.sessionNumber(), vm.nextPatient()->cantidadSesiones() + 1);
        QVERIFY(!vm.requests().isEmpty());
        QVERIFY(vm.notesToReview().size() <= TodayViewModel::maxDraftLookups);
    }

    // Holding the replies separates "asked" from "answered", which gives the test a stable moment
    // to look at the loading state.
    void theThreeDayRequestsAreInFlightTogether()
    {
        TodayRig rig;
        TodayViewModel vm;
        rig.faults().hold(kPending);
        rig.faults().hold(kReservations);
        rig.faults().hold(kSesiones);
        // The load is started without being waited for; waiting here would never end, since its
        // replies are held until the test releases them.
        const auto loading = start(vm.load());
        // Three held requests can only be reached if none waits for another's answer. A load that
        // asked one after the other would stop at one, and the wait would give up.
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 3; }));
        QVERIFY(vm.busy(TodayViewModel::contentKey()));
        // While the day loads, the sample content stands in.
        QCOMPARE(vm.visibleSessions().size(), 3);
        QCOMPARE(vm.dayTitle(), QStringLiteral("Sesiones de hoy"));
        QCOMPARE(vm.daySubtitle(), QStringLiteral("1 de 3 hechas · termina a las 15:50"));
        QCOMPARE(vm.visibleRequests().size(), 2);
        // The time range is exactly 13 characters: five for each time and three for the spaced
        // dash. Whatever follows it in the detail is left out of the check.
        QCOMPARE(vm.nextSessionDetail().left(13), QStringLiteral("11:00 – 11:50"));
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return loading->done; }));
        // Being done does not mean having succeeded, so the handle's error is looked at separately
        // from the view model's own.
        QVERIFY(!loading->error);
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(!vm.sessions().isEmpty());
    }

    void aFailedDayShowsOnlyItsErrorAndSideFailuresDoNot()
    {
        TodayRig rig;
        TodayViewModel vm;
        // No repeat count is given here, and the refresh below has to work without the faults
        // being cleared: the fault must be spent by this first load.
        rig.faults().status(kReservations, 500);
        runSync(vm.load());
        QVERIFY(vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(!vm.busy(TodayViewModel::contentKey()));
        QVERIFY(vm.sessions().isEmpty());
        // A refresh that works clears it.
        runSync(vm.refresh());
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        QVERIFY(!vm.sessions().isEmpty());
        // Taken after a load that worked, so the comparison after the failed credits read is
        // against real figures and not against an initial state.
        const int percent = vm.creditsUsedPercent();
        const QString balance = vm.creditsBalanceLabel();

        // Credits and availability failing leave the day loaded, the
        // credits as they were and the closed-agenda banner hidden.
        rig.faults().status("/api/app/creditos/mios", 500);
        rig.faults().status("/api/app/staff/availability", 500);
        runSync(vm.refresh());
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        QCOMPARE(vm.creditsUsedPercent(), percent);
        QCOMPARE(vm.creditsBalanceLabel(), balance);
        QVERIFY(!vm.showNoAvailabilityBanner());
    }

    // One note look-up failing on every road the day reads a note by (a
    // row of the day, a draft of an earlier day among the newest, a row of
    // the day beyond the newest recordings), each way a look-up fails (an
    // error, a gateway without words, an answer that is no note, the
    // connection dropped), on a first load and on a refresh: the day shows
    // (rows, next session, requests) and only that session says its note
    // could not be read; it is never "Nota lista", never counted as done,
    // never left out of the notes without a word. Its own retry failing
    // again says so; working, it brings the note.
    void oneNoteThatCannotBeReadTakesOnlyItsSession_data()
    {
        // The three loops give 3 × 4 × 2 = 24 rows. The road and fault strings are also what the
        // test compares against, so a new or renamed one must be handled there too: an unmatched
        // fault falls through to the 502 reply, and an unmatched road is treated as a row of the
        // day.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("refresh");
        for (const char *road : {"row of the day", "earlier draft", "row beyond the newest"})
            for (const char *fault : {"500", "502 without words", "unreadable", "dropped"})
                for (const bool refresh : {false, true})
                    QTest::addRow("%s, %s, %s", road, fault, refresh ? "refresh" : "first load")
                        << QString::fromLatin1(road) << QString::fromLatin1(fault) << refresh;
    }

    // Works in stages: a first view model finds suitable ids in the demo day, the back-end is
    // given the recording the road needs, and a second view model meets the failing note. Its
    // retry is then run twice, once with the fault still there and once without it.
    void oneNoteThatCannotBeReadTakesOnlyItsSession()
    {
        QFETCH(QString, road);
        QFETCH(QString, fault);
        QFETCH(bool, refresh);
        TodayRig rig;
        // The pointer is kept beside the locator's registration so that the message shown after a
        // failed retry can be read.
        auto *snackbars = new core::SnackbarService(rig.time());
        core::locator().replace<core::SnackbarService>(snackbars);
        snackbars->attach(rig.app.overlay);
        QString reservationId;
        QString draftId;
        {
            // This view model only scouts for ids. Its scope ends before the recordings are added
            // and the fault is set, so nothing it holds can be mistaken for the state under test.
            TodayViewModel day;
            runSync(day.load());
            QVERIFY(!day.hasErrorFor(TodayViewModel::contentKey()));
            // The row must have an appointment to hang a recording on and no recording yet. The
            // next session is passed over because it has to stay the next one: the test later asks
            // for it while another row's note is failing.
            for (const TodaySession &row : day.sessions())
                if (row.reservation && !row.sesionId && row.status != TodaySessionStatus::next && reservationId.isEmpty())
                    reservationId = row.reservation->id();
            QVERIFY(!day.notesToReview().isEmpty());
            draftId = day.notesToReview().first().sesionId;
            // Were the draft also a row of the day, the "earlier draft" road would quietly test
            // the same thing as "row of the day".
            for (const TodaySession &row : day.sessions())
                QVERIFY2(row.sesionId != draftId, "the demo's newest draft is of an earlier day");
        }
        QVERIFY2(!reservationId.isEmpty(), "the demo day has a row without a recording");
        DevSessions &sessions = rig.server().sessions();
        const DevSesion *draft = sessions.find(draftId);
        QVERIFY(draft && draft->nota);
        // Times are counted back from the rig's clock, not the machine's, so the recordings fall
        // within the demo day whenever the test runs.
        const qint64 now = rig.time().nowUtcMs();
        // The failing note: a draft of an earlier day, or the recording of a
        // row of the day (this morning, or six days back behind ten newer
        // recordings), its note a draft.
        QString failingId = draftId;
        if (road != u"earlier draft") {
            const bool beyond = road == u"row beyond the newest";
            // The draft is copied by value before anything is added, so the copy carries its note
            // and later additions do not depend on the pointer. With the id cleared, the id the
            // back-end gives on adding is the one used from here on.
            DevSesion recorded = *draft;
            recorded.id.clear();
            recorded.reservationId = reservationId;
            // Two hours back is an ordinary recording of this morning. Six days back is
            // 518,400,000 ms: old enough to fall behind the newer ones added below, yet still
            // inside the seven days the load asks for. From 11 March it lands on 5 March, after
            // the window's start on the 4th.
            recorded.iniciadaMs = beyond ? now - 6 * 86'400'000LL : now - 2 * 3'600'000LL;
            recorded.finalizadaMs = *recorded.iniciadaMs + 50 * 60'000LL;
            recorded.creadaMs = *recorded.iniciadaMs;
            recorded.estadoTranscripcion = 3;
            recorded.esPrueba = false;
            // Together with the notice marked as seen, this keeps the copy from counting as a
            // session closed automatically with its notice still to show.
            recorded.cerradaAutomaticamente = false;
            recorded.avisoCierreVisto = true;
            failingId = sessions.add(recorded).id;
            // Runs only for the road beyond the newest. It adds as many recordings as the view
            // model looks up drafts for, starting 180, 181, 182 minutes ago and so on. All are
            // newer than six days, so they fill the look-ups and push the failing one out of them.
            for (int i = 0; beyond && i < TodayViewModel::maxDraftLookups; ++i) {
                DevSesion newer = recorded;
                newer.id.clear();
                // Without an appointment the fillers are tied to no booking of the day, and
                // without a note they add no draft, so the counts below still depend on the
                // failing recording alone.
                newer.reservationId.reset();
                newer.nota.reset();
                newer.iniciadaMs = now - 3 * 3'600'000LL - i * 60'000LL;
                newer.finalizadaMs = *newer.iniciadaMs + 30 * 60'000LL;
                newer.creadaMs = *newer.iniciadaMs;
                sessions.add(newer);
            }
        }
        // The path ends in one recording's id, so the notes of the other sessions go on answering
        // normally.
        const QByteArray nota = "/api/app/nota-clinica/" + failingId.toUtf8();
        // Kept as a lambda so that the same fault can be set either before the first load or
        // between a good load and its refresh.
        const auto fail = [&] {
            constexpr int times = 20; // whatever the client tries again
            // Each branch fails at a different depth. The 500 is a plain error status, the
            // unreadable answer has a good status but JSON cut off in the middle, the dropped one
            // brings no reply at all, and the 502 carries an HTML page in place of an error the
            // client could quote.
            if (fault == u"500")
                rig.faults().status(nota, 500, times);
            else if (fault == u"unreadable")
                rig.faults().answerNext(nota, DevReply::text(200, "{\"estado\": ", "application/json"), times);
            else if (fault == u"dropped")
                rig.faults().drop(nota, times);
            else
                rig.faults().answerNext(nota, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"),
                                        times);
        };
        // Looks the row up afresh on each call and returns a copy, so it can be asked again after
        // a retry has changed the day.
        const auto rowOf = [&failingId](const TodayViewModel &vm) -> std::optional<TodaySession> {
            for (const TodaySession &row : vm.sessions())
                if (row.sesionId == failingId)
                    return row;
            return std::nullopt;
        };
        // Used on two different lists, the notes to review and the unread ones beyond the day,
        // which share the same element type.
        const auto listed = [&failingId](const QList<models::TodayNoteToReview> &notes) {
            for (const models::TodayNoteToReview &note : notes)
                if (note.sesionId == failingId)
                    return true;
            return false;
        };
        TodayViewModel vm;
        // On a refresh the fault must come after a good load, so that the view model already holds
        // the note when the look-up fails. The empty set checked here shows it started clean.
        if (refresh) {
            runSync(vm.load());
            QVERIFY(vm.unreadNotes().isEmpty());
        }
        fail();
        runSync(refresh ? vm.refresh() : vm.load());

        // The day stands.
        QVERIFY2(!vm.hasErrorFor(TodayViewModel::contentKey()), qPrintable(vm.errorFor(TodayViewModel::contentKey())));
        QVERIFY(!vm.pageLoadFailed());
        QVERIFY(!vm.sessions().isEmpty());
        QVERIFY(vm.nextSession());
        QVERIFY(!vm.requests().isEmpty());
        // Comparing whole sets checks two things at once: the failing note is there, and no other
        // note was dragged along with it.
        QCOMPARE(vm.unreadNotes(), QSet<QString>{failingId});
        QVERIFY(!listed(vm.notesToReview()));
        // Only that session says so: its row when it is one of the day's,
        // else a line under the notes to review.
        const std::optional<TodaySession> row = rowOf(vm);
        // The two places exclude each other. An "earlier draft" has no row and must be in the list
        // beyond the day; on the other two roads the row exists and that list must not repeat it.
        QCOMPARE(row.has_value(), road != u"earlier draft");
        QCOMPARE(listed(vm.unreadNotesBeyondDay()), road == u"earlier draft");
        // The expected count is worked out from the row statuses, where a ready note and one to
        // review both count as done. With one row to review and one unread, the subtitle has to
        // begin "1 de "; counting the unread one would make it "2 de ".
        int unreadRows = 0;
        int done = 0;
        for (const TodaySession &one : vm.sessions()) {
            unreadRows += one.status == TodaySessionStatus::noteUnread;
            done += one.status == TodaySessionStatus::noteReady || one.status == TodaySessionStatus::reviewNote;
        }
        QCOMPARE(unreadRows, row ? 1 : 0);
        if (row)
            QCOMPARE(row->status, TodaySessionStatus::noteUnread);
        QVERIFY(vm.daySubtitle().startsWith(QString::number(done) + QStringLiteral(" de ")));

        // Its retry failing again keeps it unread and says it tried.
        const int asked = int(rig.gets(nota).size());
        // Started and not awaited, since the retrying mark has to be seen while the look-up is
        // still running. A row of the day is retried by its id, while notes outside the day share
        // one retry.
        auto retry = start(road == u"earlier draft" ? vm.retryNotesBeyondDay() : vm.retryNote(failingId));
        QVERIFY(vm.retryingNote(failingId));
        QVERIFY(spinUntil([&] { return retry->done; }));
        QVERIFY(!retry->error);
        QVERIFY(int(rig.gets(nota).size()) > asked);
        QVERIFY(!vm.retryingNote(failingId));
        // A failed retry must leave the set as it was: dropping the id would make the session look
        // as if it had no note.
        QCOMPARE(vm.unreadNotes(), QSet<QString>{failingId});
        QCOMPARE(snackbars->currentMessage(), QStringLiteral("Todavía no se pudo leer la nota."));

        // Once the note answers, its retry alone brings it: a draft to review.
        rig.faults().clear();
        // From here the reservation reads must not grow, which tells a retry that reads the note
        // from one that loads the day again.
        const int dayReads = int(rig.gets(kReservations).size());
        runSync(road == u"earlier draft" ? vm.retryNotesBeyondDay() : vm.retryNote(failingId));
        QCOMPARE(int(rig.gets(kReservations).size()), dayReads);
        QVERIFY(vm.unreadNotes().isEmpty());
        QVERIFY(vm.unreadNotesBeyondDay().isEmpty());
        // A note beyond the newest recordings does not enter the list to review even once it has
        // been read; it shows only through its row's status, checked next.
        if (road == u"row beyond the newest") {
            QVERIFY(!listed(vm.notesToReview()));
        } else {
            QVERIFY(listed(vm.notesToReview()));
        }
        // The row copied earlier only tells that there is one. Its status dates from before the
        // retry, so the row is fetched again.
        if (row)
            QCOMPARE(rowOf(vm)->status, TodaySessionStatus::reviewNote);
    }

    // The other parts of the day that only some of it depends on: the
    // booking requests (their card says they could not be read, with its
    // own retry), the therapist's profile (only the greeting's name) and
    // her staff profile (its professional record and zone come from the
    // directory as well), each failing by an error, an unreadable answer or
    // a dropped connection: the day, its next session and its notes stand.
    void aSideReadFailingTakesOnlyWhatDependsOnIt_data()
    {
        // Gives 3 × 3 = 9 rows. As in the note test, the strings are compared again in the test
        // body, where an unmatched part is taken as the staff profile and an unmatched fault as a
        // dropped connection.
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("fault");
        for (const char *part : {"requests", "profile", "staff profile"})
            for (const char *fault : {"500", "unreadable", "dropped"})
                QTest::addRow("%s, %s", part, fault) << QString::fromLatin1(part) << QString::fromLatin1(fault);
    }

    // One body serves three expectations. The day itself is checked alike for every part; then
    // each part has its own block, and the two profile ones return early, leaving the retry steps
    // to the booking requests.
    void aSideReadFailingTakesOnlyWhatDependsOnIt()
    {
        QFETCH(QString, part);
        QFETCH(QString, fault);
        TodayRig rig;
        auto *snackbars = new core::SnackbarService(rig.time());
        core::locator().replace<core::SnackbarService>(snackbars);
        snackbars->attach(rig.app.overlay);
        const QByteArray path = part == u"requests"  ? kPending
                                : part == u"profile" ? QByteArray("/api/account/my-profile")
                                                     : QByteArray("/api/app/staff/me");
        constexpr int times = 20; // whatever the client tries again
        // The faults are in place before the view model exists, so the very first load meets them
        // and there are no earlier values to fall back on.
        if (fault == u"500")
            rig.faults().status(path, 500, times);
        else if (fault == u"unreadable")
            rig.faults().answerNext(path, DevReply::text(200, "[{\"id\": ", "application/json"), times);
        else
            rig.faults().drop(path, times);
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY2(!vm.hasErrorFor(TodayViewModel::contentKey()), qPrintable(vm.errorFor(TodayViewModel::contentKey())));
        QVERIFY(!vm.sessions().isEmpty());
        QVERIFY(vm.nextSession());
        QVERIFY(!vm.notesToReview().isEmpty());
        if (part == u"staff profile") {
            // The bare "Hola" is the greeting without a name. Anything else shows that the name
            // still arrived while the staff profile was failing.
            QVERIFY(vm.greeting() != QStringLiteral("Hola"));
            QVERIFY(!vm.requestsUnread());
            QVERIFY(!vm.requests().isEmpty());
            return;
        }
        if (part == u"profile") {
            // The reverse case: without the profile the greeting loses its name but stays a
            // greeting, and the requests are not touched.
            QCOMPARE(vm.greeting(), QStringLiteral("Hola"));
            QVERIFY(!vm.requestsUnread());
            QVERIFY(!vm.requests().isEmpty());
            return;
        }
        // An empty list alone would look the same as having no requests, so the unread state is a
        // flag of its own and both are checked.
        QVERIFY(vm.requestsUnread());
        QVERIFY(vm.requests().isEmpty());
        QVERIFY(vm.greeting() != QStringLiteral("Hola"));
        // The fault's repeats are meant to outlast this retry as well, so it fails like the load
        // did and has to say so in the snackbar.
        runSync(vm.retryRequests());
        QVERIFY(vm.requestsUnread());
        QCOMPARE(snackbars->currentMessage(), QStringLiteral("Todavía no se pudieron cargar las solicitudes."));
        rig.faults().clear();
        // Measured after the load and the failed retry, so that only the successful retry lies
        // between the two counts.
        const int dayReads = int(rig.gets(kReservations).size());
        runSync(vm.retryRequests());
        QVERIFY(!vm.requestsUnread());
        QVERIFY(!vm.requests().isEmpty());
        QCOMPARE(int(rig.gets(kReservations).size()), dayReads);
    }

    // A request answered on its own page (which reads the pending list again)
    // leaves the day's card at once: it never offers a request already gone.
    void aRequestAnsweredElsewhereLeavesTheCard()
    {
        TodayRig rig;
        TodayViewModel vm;
        runSync(vm.load());
        const int before = vm.pendingRequests();
        // At least two are needed: with a single request the card would end up empty, and the loop
        // below would pass without checking anything.
        QVERIFY(before >= 2);
        // Copied out of the list, because the list is about to change and the id is still needed
        // afterwards.
        const std::optional<ReservationDto> first = vm.requests().first().reservation;
        QVERIFY(first);
        runSync(core::locator().get<BookingApiService>().rejectStaff(first->id(), QStringLiteral("Sin lugar")));
        const int dayReads = int(rig.gets(kReservations).size());
        // The rejection goes to the back-end through another service. It is this re-read of the
        // shared pending list that the view model must follow, with no load or refresh called on
        // it: from 2 requests the card has to go to 1.
        runSync(core::locator().get<StaffAgendaService>().loadPendingRequests());
        QCOMPARE(vm.pendingRequests(), before - 1);
        for (const models::TodayRequest &request : vm.requests())
            QVERIFY(request.reservation->id() != first->id());
        // Only the list was read again, not the day.
        QCOMPARE(int(rig.gets(kReservations).size()), dayReads);
    }

    // A session removed between the day's list and its note's look-up (404)
    // has no note to review: the day loads without it.
    void aSessionGoneMeanwhileHasNoNoteToReview()
    {
        TodayRig rig;
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY(!vm.notesToReview().isEmpty());
        // The id comes from a good load, so the draft is known to have been listed before its
        // look-up starts answering 404.
        const QString draftId = vm.notesToReview().first().sesionId;
        rig.faults().status("/api/app/nota-clinica/" + draftId.toUtf8(), 404);
        runSync(vm.refresh());
        QVERIFY(!vm.hasErrorFor(TodayViewModel::contentKey()));
        for (const models::TodayNoteToReview &note : vm.notesToReview())
            QVERIFY(note.sesionId != draftId);
    }

    // Drives two notices through their dialogs by hand and follows the order on the server: the
    // first is marked as seen only after it is confirmed, and the second dialog gets its turn
    // after that.
    void autoCloseNoticesComeOneAfterTheOther()
    {
        TodayRig rig;
        const QList<DevSesion> all = rig.server().sessions().all();
        QVERIFY(all.size() >= 2);
        // The list holds copies, so the live entry is fetched by id for the changed name to reach
        // what the back-end serves.
        DevSesion *blank = rig.server().sessions().find(all.at(0).id);
        // Spaces only, not an empty string: the name must be trimmed before deciding that it is
        // missing and that "el paciente" takes its place.
        blank->pacienteNombre = QStringLiteral("  ");
        // Both sessions are closed at the same instant, and the steps below count on the first of
        // the list being shown first.
        QVERIFY(rig.server().sessions().closeAutomatically(all.at(0).id, rig.time().nowUtcMs()));
        QVERIFY(rig.server().sessions().closeAutomatically(all.at(1).id, rig.time().nowUtcMs()));
        const QByteArray firstSeen = "/api/app/sesiones/" + all.at(0).id.toUtf8() + "/marcar-aviso-cierre-visto";
        const QByteArray secondSeen = "/api/app/sesiones/" + all.at(1).id.toUtf8() + "/marcar-aviso-cierre-visto";

        TodayViewModel vm;
        // The run waits for the therapist's answer to each dialog, so it is started in the
        // background and the test plays the therapist.
        const auto notices = start(vm.mostrarCierresAutomaticosPendientes());
        QVERIFY(spinUntil([&] { return rig.openDialog(QStringLiteral("dialog-basic-content")) != nullptr; }));
        // The mark is what turns a second run away. Awaiting that run below is itself the proof:
        // if it waited for the open dialog, it could not finish here.
        QVERIFY(vm.noticesRunning());
        // A second run while the first shows its dialogs returns at once.
        runSync(vm.mostrarCierresAutomaticosPendientes());
        QWidget *dialog = rig.openDialog(QStringLiteral("dialog-basic-content"));
        // The text may sit in whichever label of the dialog, so one match among them is enough.
        bool mentionsBlankAsPatient = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            mentionsBlankAsPatient |= label->text().contains(QStringLiteral("La sesión con el paciente se cerró a los 90 minutos"));
        QVERIFY(mentionsBlankAsPatient);
        // Not marked while its dialog is open.
        QTest::qWait(50);
        // The short wait lets the event loop run, so a mark sent too early would have had time to
        // reach the server before this count.
        QCOMPARE(rig.server().requestsTo(firstSeen).size(), 0);
        QVERIFY(rig.confirmBasicDialog());
        QVERIFY(spinUntil([&] { return rig.server().requestsTo(firstSeen).size() == 1; }));
        QVERIFY(spinUntil([&] { return rig.openDialog(QStringLiteral("dialog-basic-content")) != nullptr; }));
        // The second dialog is open by now but not confirmed: opening it must not count as having
        // seen it.
        QCOMPARE(rig.server().requestsTo(secondSeen).size(), 0);
        QVERIFY(rig.confirmBasicDialog());
        QVERIFY(spinUntil([&] { return notices->done; }));
        // Checked without waiting, because the run may only report itself done once the last mark
        // has been sent.
        QCOMPARE(rig.server().requestsTo(secondSeen).size(), 1);
        QVERIFY(!vm.noticesRunning());
        // Both seen: the next run shows nothing.
        runSync(vm.mostrarCierresAutomaticosPendientes());
        // The run has already ended when this is asked, so a dialog cannot still be on its way.
        QCOMPARE(rig.openDialog(QStringLiteral("dialog-basic-content")), nullptr);
    }

    void aRejectedAccountIsRoutedOnceOnResume()
    {
        TodayRig rig(TodayRig::kWednesdayMorningMs, devdemo::rejectedTherapistEmail);
        // Registered before the view model is built, since nothing below hands it over: the view
        // model has to find this one through the locator for the state changes to reach it.
        auto *lifecycle = new core::AppLifecycle;
        core::locator().replace<core::AppLifecycle>(lifecycle);
        TodayViewModel vm;
        const QByteArray status = "/api/app/account-setup/status";
        // A starting count is taken so that only requests caused by the resume are judged.
        const int before = int(rig.gets(status).size());
        lifecycle->setState(core::AppLifecycleState::Paused);
        lifecycle->setState(core::AppLifecycleState::Resumed);
        // The account check goes to the back-end and back after the state change returns, hence
        // the polling here and in the next two checks.
        QTRY_VERIFY(vm.routedAway());
        QTRY_VERIFY(int(rig.gets(status).size()) > before);
        // An empty path is no destination, so it is ruled out beside the home page; otherwise a
        // moment without a page would pass as having been routed.
        QTRY_VERIFY(rig.topPath() != QStringLiteral("page:/today-view") && !rig.topPath().isEmpty());
        const QString routedTo = rig.topPath();
        // Later resumes do nothing at all.
        const int afterRouting = int(rig.gets(status).size());
        // Two requests are watched, because a resume could repeat either the account check or the
        // search for notices.
        const int noticesAsked = int(rig.gets("/api/app/sesiones/cierres-automaticos-pendientes").size());
        lifecycle->setState(core::AppLifecycleState::Paused);
        lifecycle->setState(core::AppLifecycleState::Resumed);
        // That nothing happens cannot be polled for, so the event loop is given a fixed time in
        // which a wrong request or a second routing would show.
        QTest::qWait(100);
        QCOMPARE(int(rig.gets(status).size()), afterRouting);
        QCOMPARE(int(rig.gets("/api/app/sesiones/cierres-automaticos-pendientes").size()), noticesAsked);
        QCOMPARE(rig.topPath(), routedTo);
    }

    void anApprovedTherapistsResumeShowsTheNotices()
    {
        // The default account is an approved one, so the same pause and resume must end in the
        // notices and not in another page.
        TodayRig rig;
        auto *lifecycle = new core::AppLifecycle;
        core::locator().replace<core::AppLifecycle>(lifecycle);
        TodayViewModel vm;
        const QByteArray notices = "/api/app/sesiones/cierres-automaticos-pendientes";
        const int before = int(rig.gets(notices).size());
        lifecycle->setState(core::AppLifecycleState::Paused);
        lifecycle->setState(core::AppLifecycleState::Resumed);
        // Exactly one more request is expected, so a resume handled twice would be caught if both
        // requests had gone out by the first check.
        QTRY_COMPARE(int(rig.gets(notices).size()), before + 1);
        QVERIFY(!vm.routedAway());
    }

    void theUploadsBannerFollowsTheQueueWithoutAReload()
    {
        testing_support::UploadRig rig;
        // Only the upload queue is filled in, so the banner has to live on the queue's own signals
        // and no day is loaded.
        TodayViewModel::Services services;
        services.uploadQueue = rig.queue.get();
        TodayViewModel vm(services);
        int notified = 0;
        // Counts the view model's change signal. Without it the banner's values could be right
        // while a page listening to it was never told to redraw.
        connect(&vm, &core::BaseViewModel::changed, &vm, [&notified] { ++notified; });
        QVERIFY(!vm.showPendingUploadsBanner());
        const int requestsBefore = int(rig.server.requestsTo("/api/app/reservation").size());

        // A session whose audio is still on its way: the banner appears.
        const QString first = rig.newSesion();
        rig.begin(first);
        // The pattern covers the audio pieces of this one session. While their replies are held
        // the upload cannot finish, and the session stays pending for as long as the checks need.
        rig.server.faults().hold(QStringLiteral("/api/app/sesiones/%1/tramo/*").arg(first).toUtf8(), 10);
        rig.queue->bind(first, QStringLiteral("p-ana"), QStringLiteral("Ana"));
        rig.queue->enqueue(rig.writeTramo(first, 0));
        // The second session is bound to a patient but has no audio queued. It must not count,
        // which is why one pending session is expected and not two.
        const QString second = rig.newSesion(QStringLiteral("Bruno"));
        rig.queue->bind(second, QStringLiteral("p-bruno"), QStringLiteral("Bruno"));
        QTRY_VERIFY(notified > 0);
        QCOMPARE(vm.pendingUploadsCount(), 1);
        QVERIFY(vm.showPendingUploadsBanner());
        QCOMPARE(vm.pendingUploadsBannerCountLabel(), QStringLiteral("1 sesión pendiente de procesar"));
        QCOMPARE(int(rig.server.requestsTo("/api/app/reservation").size()), requestsBefore);
        // Clearing the faults stops new replies from being held, and dropping the held ones ends
        // those already waiting, so no upload is left hanging when the rig is destroyed.
        rig.server.faults().clear();
        rig.server.dropHeld();
    }

    // A recording a full disk and a crash left behind is on Hoy while it waits
    // for room, named for what it is; once sent, the audio it lost is told
    // there until the therapist has read it.
    void theUploadsBannerTellsOfARecordingLeftOnAFullDisk()
    {
        // Follows one recording through three states, each with its own banner: waiting for room
        // on the disk, sent with some audio lost, and dismissed.
        testing_support::UploadRig rig;
        const QString id = rig.memoryRecordingCutByACrash();
        TodayViewModel::Services services;
        services.uploadQueue = rig.queue.get();
        TodayViewModel vm(services);
        // The view model was built before the recovery, so what it shows next must have come from
        // the queue's changes.
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        QCOMPARE(vm.pendingUploadsCount(), 1);
        QVERIFY(vm.showPendingUploadsBanner());
        // The expected sentence is taken from the same table of texts, so the check is on which
        // trouble is chosen and survives a change of wording.
        QCOMPARE(vm.pendingUploadsBannerText(), UploadTroubleTexts::todayBanner(UploadTrouble::diskRefused));
        QCOMPARE(vm.pendingUploadsBannerCountLabel(), QStringLiteral("1 sesión pendiente de procesar"));

        rig.freeTheDisk();
        QVERIFY(rig.finish(rig.queue->recoverPendingSessions()));
        // Both conditions are needed. Nothing pending only says the sending is over; the lost
        // audio has to be recorded too before the banner can tell of it.
        QVERIFY(rig.drive([&] { return rig.queue->pendingSessions().isEmpty() && !rig.queue->lostAudio().isEmpty(); }));
        QCOMPARE(rig.finishesOf(id).size(), 1);
        // Still one, although the queue has nothing pending: a session with lost audio keeps its
        // place in the count until it is dismissed.
        QCOMPARE(vm.pendingUploadsCount(), 1);
        QCOMPARE(vm.pendingUploadsBannerText(), UploadTroubleTexts::todayBanner(UploadTrouble::audioLost));
        // Finished: not pending any more, only its lost audio is told.
        QCOMPARE(vm.pendingUploadsBannerCountLabel(), QStringLiteral("1 sesión con audio perdido"));
        rig.queue->dismissLostAudio(id);
        QCOMPARE(vm.pendingUploadsCount(), 0);
        QVERIFY(!vm.showPendingUploadsBanner());
    }

    // Checks the line under a patient's name twice: first on a day made by hand, with no services,
    // to cover each combination of modality and series, then on a loaded day, where the session
    // number comes in.
    void sessionMetaNamesModalitySeriesAndTheNextNumber()
    {
        // 10:00 in Montevideo; rows at 08:00, 11:00, 12:00, 13:00 and 14:00.
        const core::Instant now = core::Instant::fromMillis(TodayRig::kWednesdayMorningMs);
        // The name does double duty as the reservation's id and the patient's name, which is how a
        // session is matched to its row again whatever order the view model puts them in.
        struct Row {
            const char *name;
            int hour;
            int modality;
            models::RecurrenceCadence cadence;
            QString meta;
        };
        // Only the repetition decides "fija", and both weekly and longer cadences get it. A
        // modality outside the known ones reads as "Presencial".
        const QList<Row> rows{
            {"in person, once, done", 8, 0, models::RecurrenceCadence::once, QStringLiteral("Presencial")},
            {"online, once, next", 11, 1, models::RecurrenceCadence::once, QStringLiteral("Online")},
            {"in person, weekly", 12, 0, models::RecurrenceCadence::weekly, QStringLiteral("Presencial · fija")},
            {"online, every two weeks", 13, 1, models::RecurrenceCadence::everyTwoWeeks, QStringLiteral("Online · fija")},
            {"unknown modality, monthly", 14, 7, models::RecurrenceCadence::monthly, QStringLiteral("Presencial · fija")},
        };
        QList<models::ReservationDto> day;
        for (const Row &row : rows) {
            models::ReservationDto::Fields f;
            f.id = QString::fromLatin1(row.name);
            // Clinic hours are turned into UTC by adding three: 8 becomes 11:00 and 14 becomes
            // 17:00. All stay on the same date, so no row slips into another day.
            f.startDate = QDateTime(QDate(2026, 3, 11), QTime(row.hour + 3, 0), QTimeZone::utc());
            f.endDate = f.startDate.addSecs(50 * 60);
            f.status = models::ReservationStatus::confirmed;
            f.ownerName = QString::fromLatin1(row.name);
            // The cast lets the 7 of the last row through as a value the enumeration does not
            // name, as an unexpected answer might bring.
            f.modality = models::Modality(row.modality);
            f.recurrenceCadence = row.cadence;
            // Set on the single appointments as well, so a weekday by itself must not make one
            // read as "fija".
            f.seriesWeekday = 3;
            day.append(models::ReservationDto(f));
        }
        // With no services there is no patient to load, so even the next row, at 11:00, shows just
        // "Online" without a number.
        TodayViewModel bare{TodayViewModel::Services{}};
        // The moment is passed in, so which row is next depends on the data here and not on a
        // clock: at 10:00 the 08:00 row is behind and 11:00 is the first ahead.
        bare.applyDay(day, {}, {}, now);
        QCOMPARE(bare.sessions().size(), rows.size());
        for (const TodaySession &session : bare.sessions()) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&session](const Row &r) {
                return session.patientName == QString::fromLatin1(r.name);
            });
            QVERIFY(row != rows.end());
            QVERIFY2(bare.sessionMeta(session) == row->meta,
                     qPrintable(session.patientName + QStringLiteral(": ") + bare.sessionMeta(session)));
        }

        // With the next patient loaded, only the next session carries its number.
        TodayRig rig;
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY(vm.nextSession());
        QVERIFY(vm.sessionNumber());
        const QString number = QStringLiteral("sesión ") + QString::number(*vm.sessionNumber());
        for (const TodaySession &session : vm.sessions()) {
            const QString meta = vm.sessionMeta(session);
            const bool isNext = session == *vm.nextSession();
            // The equality works both ways: the next session must carry the number, and no other
            // row may.
            QVERIFY2(meta.contains(number) == isNext, qPrintable(meta));
            QVERIFY2(meta.startsWith(session.online ? QStringLiteral("Online") : QStringLiteral("Presencial")), qPrintable(meta));
            // Since the line starts with the modality and ends with "fija" for a series, the
            // number of a repeated next session has to stand between them.
            QVERIFY2(meta.endsWith(QStringLiteral(" · fija")) == session.recurrenceLabel.has_value(), qPrintable(meta));
        }
    }

    void theConsentGateComesBeforeTheRecording()
    {
        TodayRig rig;
        QList<QPair<QString, QVariant>> opened;
        // Records each page asked for and builds none, so the test can inspect the route and its
        // arguments without opening a real recording.
        rig.app.pages = [&opened](const QString &path, const QVariant &arguments) -> QWidget * {
            opened.append({path, arguments});
            return nullptr;
        };
        TodayViewModel vm;
        runSync(vm.load());
        QVERIFY(vm.nextSession());
        const QString pacienteId = vm.nextSession()->pacienteId.value_or(QString());
        QVERIFY(!pacienteId.isEmpty());
        // This is a copy: the change below reaches the back-end only through the update. The
        // refresh after it is needed too, as the view model still holds the patient it loaded
        // before.
        std::optional<DevPaciente> stored = rig.server().store().pacienteById(pacienteId);
        QVERIFY(stored);
        stored->consentimientoNotas = false;
        QVERIFY(rig.server().store().updatePaciente(*stored));
        runSync(vm.refresh());
        QVERIFY(vm.nextPatient());
        QVERIFY(!vm.nextPatient()->consentimientoNotas());
        const QByteArray patientPath = "/api/app/pacientes/" + pacienteId.toUtf8();
        // Reads of the patient use the same path, so only a PUT whose body sets the consent to
        // true is counted. A missing body or field counts as no consent.
        const auto consentCalls = [&rig, patientPath] {
            int calls = 0;
            for (const DevRequest &request : rig.server().requestsTo(patientPath))
                calls += request.method == "PUT" && request.json && request.json->value("consentimientoNotas", false);
            return calls;
        };

        // Cancelled: nothing recorded, nothing opened.
        auto cancelled = start(vm.startSession());
        // The start is suspended on the dialog's answer, so it runs in the background while the
        // test gives that answer.
        QVERIFY(rig.answerConsent(false));
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        QVERIFY(opened.isEmpty());
        QCOMPARE(consentCalls(), 0);

        // Confirmed: the consent is recorded once and the recording opens
        // for this appointment and patient.
        auto confirmed = start(vm.startSession());
        QVERIFY(rig.answerConsent(true));
        // The wait is for the page being asked for, not for the start to be done, as nothing here
        // relies on the start ending while the recording is open.
        QVERIFY(spinUntil([&] { return !opened.isEmpty(); }));
        QCOMPARE(opened.last().first, QStringLiteral("/session-recording-view"));
        // The arguments travel inside a QVariant. A null pointer here means that another type was
        // sent, so it is checked before use.
        const auto *arguments = routeArgumentsIn<SessionRecordingViewArguments>(opened.last().second);
        QVERIFY(arguments);
        QVERIFY(arguments->modo() == models::ModoSesion::microfono);
        QCOMPARE(arguments->pacienteId(), std::optional<QString>(pacienteId));
        QCOMPARE(arguments->pacienteNombre(), std::optional<QString>(vm.nextPatientName()));
        QCOMPARE(arguments->reservation(), vm.nextSession()->reservation);
        QCOMPARE(consentCalls(), 1);
        // Checked without a refresh: the view model has to take the consent into its own patient,
        // or the next start would ask again.
        QVERIFY(vm.nextPatient()->consentimientoNotas());

        // The next start asks nothing more.
        rig.app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        // Emptied after the return to the home page, so an entry added by that navigation cannot
        // satisfy the wait below.
        opened.clear();
        auto again = start(vm.startSession());
        QVERIFY(spinUntil([&] { return !opened.isEmpty(); }));
        // Asked once the recording has been opened, so a consent dialog would have had to appear
        // before this point.
        QCOMPARE(rig.openDialog(QStringLiteral("consent-warning-dialog")), nullptr);
        QCOMPARE(opened.last().first, QStringLiteral("/session-recording-view"));
    }
};

// A full QApplication is needed because the tests open real dialogs and labels, and it has to
// exist before any widget does. The number of failed tests becomes the exit code, so zero means
// that all passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestTodayViewModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_today_view_model.moc"
