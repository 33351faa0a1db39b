/*
 * Runs the agenda's view model against an in-process development server with the clock pinned, and
 * checks what the agenda would show. A typical test seeds the server's store, preferences or
 * faults, builds the view model on the backend's time, waits for its load, then compares sessions,
 * hours, titles or requests sent. Seeding comes before the load, and a later change to the store
 * shows after a refresh or a poll. The row layout of a day is tested on its own, as a plain
 * function over start and end times. Expected values are tied to the pinned moment and to the
 * server's seeded week, so changing either moves many of them at once.
 */
#include "ui/views/agenda/agenda/agenda_view_model.h"

#include "dev_reply.h"
#include "dev_sessions.h"
#include "support/agenda_backend.h"
#include "support/log_capture.h"
#include "ui/views/agenda/agenda/agenda_rows.h"
#include "ui/widgets/common/text_line.h"

#include <QLabel>
#include <QTest>

#include <algorithm>

using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

// A Wednesday; the weekday matters, since the expected weeks run from Monday the 9th to Sunday the
// 15th and the recurrence label reads "Mié". It has to stay the clinic's date at the pinned
// instant.
const QDate kToday(2026, 3, 11);

// 10:20 in Montevideo on 11 March 2026, as milliseconds since the epoch.
constexpr qint64 kNowMs = testing_support::agendaPinnedMicros / 1000;

// Turns a clinic wall time into the UTC milliseconds the server's store holds. The clinic is three
// hours behind UTC on these dates, so 18:00 on 31 March becomes 21:00 UTC. Going through
// ClinicTime keeps the seeds independent of the computer's own zone.
qint64 clinicMs(QDate date, int hour, int minute)
{
    return ClinicTime::instantFromWall(core::CivilDateTime(date, hour, minute)).toQDateTimeUtc().toMSecsSinceEpoch();
}

// Builds a reservation for the demo professional, ready for the server's store. The default status
// is a confirmed one; tests pass 1 to get a request still waiting for an answer. Creation is set
// 86,400,000 ms, one day, before the pinned instant, so a test about newly arrived requests must
// overwrite it.
DevReservation confirmedAt(const QString &name, qint64 startMs, int minutes = 50, int status = 2)
{
    DevReservation reservation;
    reservation.professionalId = QString::fromLatin1(devdemo::professionalId);
    reservation.clientName = name;
    reservation.startUtcMs = startMs;
    reservation.minutes = minutes;
    reservation.status = status;
    reservation.createdUtcMs = kNowMs - 86'400'000;
    return reservation;
}

// Finds a session by client and date, because one client can appear on several days: Ana Sosa is
// there today and again seven days later. The first match is returned as a copy, which stays
// usable after a refresh replaces the model's list; no match gives an empty optional.
std::optional<AgendaSession> sessionOf(const AgendaViewModel &vm, const QString &name, QDate date)
{
    for (const AgendaSession &session : vm.sessions())
        if (session.clientName == name && session.date == date)
            return session;
    return std::nullopt;
}

// Flattens rows into one line so that a whole day can be compared as a string. An appointment is
// written as its start time, with "<" in front when it continues from the day before, then " past"
// or its progress to two decimals; a gap is written as its label. An empty list gives an empty
// string.
QString rowsText(const QList<AgendaRow> &rows)
{
    QStringList parts;
    for (const AgendaRow &row : rows) {
        switch (row.kind) {
        case AgendaRowKind::now:
            parts << QStringLiteral("now");
            break;
        case AgendaRowKind::gap:
            parts << row.gapLabel;
            break;
        case AgendaRowKind::appointment:
            parts << (row.continued ? QStringLiteral("<") : QString()) + row.session->start
                         + (row.isPast ? QStringLiteral(" past") : QString())
                         + (row.progress ? QStringLiteral(" %1").arg(*row.progress, 0, 'f', 2) : QString());
            break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// Fills in the two clock strings alone and leaves the other fields at their defaults, so the
// layout cases depend on times and nothing else.
AgendaSession plain(const QString &start, const QString &end)
{
    AgendaSession session;
    session.start = start;
    session.end = end;
    return session;
}

// Spins the event loop for up to five seconds until a widget of that name is visible, and returns
// null if none appears. Visibility is checked because a dialog that has been closed may still be
// among the window's children under the same name. With several visible, the last one found is
// returned.
QWidget *dialogNamed(AgendaBackend &b, const QString &name)
{
    QWidget *found = nullptr;
    spinUntil(
        [&] {
            for (QWidget *candidate : b.window->findChildren<QWidget *>(name))
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        },
        5000);
    return found;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot it
// is named after, which then runs once per row. Tests that need a server build their own backend,
// so reservations and faults seeded in one are not carried into the next.
class TestAgendaViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Walks the statuses a session can take around 10:20: the nearest one ahead is next, later
    // ones are upcoming, and past ones follow the state of their recording and note. It then adds
    // a session and a recording to see the statuses move on refresh.
    void statusesFollowTheClinicClockAndTheRecordings()
    {
        AgendaBackend b;
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        QVERIFY(vm.loadedOnce());
        QCOMPARE(vm.today(), kToday);
        int nextCount = 0;
        // The comparison adds 1 per match. Counting over the whole list proves that next is given
        // to one session across all loaded days, not to one per day.
        for (const AgendaSession &session : vm.sessions())
            nextCount += session.status == AgendaStatus::next;
        QCOMPARE(nextCount, 1);
        const auto bruno = sessionOf(vm, QStringLiteral("Bruno Castro"), kToday);
        // QVERIFY leaves the test on failure, so the optional is known to hold a value before it
        // is dereferenced below.
        QVERIFY(bruno);
        QCOMPARE(bruno->status, AgendaStatus::next);
        QCOMPARE(bruno->start, QStringLiteral("11:00"));
        QCOMPARE(bruno->end, QStringLiteral("11:50"));
        const auto ana = sessionOf(vm, QStringLiteral("Ana Sosa"), kToday);
        QCOMPARE(ana->status, AgendaStatus::upcoming);
        QVERIFY(ana->isOnline);
        QCOMPARE(ana->modalityLabel, QStringLiteral("Online"));
        QCOMPARE(ana->recurrenceLabel.value_or(QString()), QStringLiteral("Cada Mié · 16:00"));
        // Monday is in the desktop week: started, recorded, its note done.
        const auto martin = sessionOf(vm, QStringLiteral("Martín Pereira"), kToday.addDays(-2));
        QCOMPARE(martin->status, AgendaStatus::noteReady);
        QVERIFY(martin->sesionId);
        const auto florencia = sessionOf(vm, QStringLiteral("Florencia Acosta"), kToday.addDays(-1));
        QCOMPARE(florencia->status, AgendaStatus::reviewNote);

        // A session starting exactly now takes `next`; a future one whose
        // recording waits for review is `reviewNote`.
        b.server.store().addReservation(confirmedAt(QStringLiteral("Lola Ahora"), kNowMs));
        // Looked up before the refresh because the new recording has to carry this reservation's
        // id; that id is what ties the recording to next week's session.
        const auto anaNext = sessionOf(vm, QStringLiteral("Ana Sosa"), kToday.addDays(7));
        DevSesion recorded;
        recorded.id = QStringLiteral("sesion-futura");
        recorded.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        recorded.reservationId = anaNext->reservation->id();
        recorded.pacienteNombre = QStringLiteral("Ana Sosa");
        recorded.estadoTranscripcion = 3;
        recorded.creadaMs = kNowMs;
        b.server.sessions().add(recorded);
        // The model still holds the lists from its first load, so the added reservation and
        // recording have no effect until this refresh.
        runSync(vm.refresh());
        QCOMPARE(sessionOf(vm, QStringLiteral("Lola Ahora"), kToday)->status, AgendaStatus::next);
        // Next has moved rather than been duplicated: a session at 10:20 is now ahead of Bruno's
        // at 11:00, which drops back to upcoming.
        QCOMPARE(sessionOf(vm, QStringLiteral("Bruno Castro"), kToday)->status, AgendaStatus::upcoming);
        QCOMPARE(sessionOf(vm, QStringLiteral("Ana Sosa"), kToday.addDays(7))->status, AgendaStatus::reviewNote);
    }

    // Each row gives a day's sessions, the current minute of the day (-1 when there is none), the
    // expected text, and sessions continuing from the day before. The first three cases pin the
    // threshold for a free gap: after an end at 10:50, a start at 11:49 leaves 59 minutes and no
    // gap row, while 11:50 leaves 60 and gets one.
    void rowsOfADay_data()
    {
        QTest::addColumn<QList<AgendaSession>>("sessions");
        QTest::addColumn<int>("now");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QList<AgendaSession>>("continuing");
        const int none = -1;
        QTest::newRow("gap of 50 minutes") << QList<AgendaSession>{plain("10:00", "10:50"), plain("11:40", "12:30")}
                                           << none << "10:00 | 11:40" << QList<AgendaSession>{};
        QTest::newRow("gap of 59 minutes") << QList<AgendaSession>{plain("10:00", "10:50"), plain("11:49", "12:30")}
                                           << none << "10:00 | 11:49" << QList<AgendaSession>{};
        QTest::newRow("gap of 60 minutes") << QList<AgendaSession>{plain("10:00", "10:50"), plain("11:50", "12:30")}
                                           << none << "10:00 | Libre hasta las 11:50 | 11:50" << QList<AgendaSession>{};
        // Minute 620 is 10:20, which is 20 minutes into a 50-minute session: 20 / 50 = 0.40. While
        // a session holds the current time there is no separate now row.
        QTest::newRow("now inside") << QList<AgendaSession>{plain("10:00", "10:50"), plain("11:50", "12:30")} << 620
                                    << "10:00 0.40 | Libre hasta las 11:50 | 11:50" << QList<AgendaSession>{};
        // Minute 660 is 11:00, between the end at 10:50 and the start at 12:00. The now row comes
        // before the gap's label, and the label still names the next start.
        QTest::newRow("now in the gap") << QList<AgendaSession>{plain("10:00", "10:50"), plain("12:00", "12:50")}
                                        << 660 << "10:00 past | now | Libre hasta las 12:00 | 12:00" << QList<AgendaSession>{};
        QTest::newRow("now before all") << QList<AgendaSession>{plain("10:00", "10:50")} << 480 << "now | 10:00" << QList<AgendaSession>{};
        QTest::newRow("now after the last") << QList<AgendaSession>{plain("10:00", "10:50"), plain("11:00", "11:50")}
                                            << 780 << "10:00 past | 11:00 past | now" << QList<AgendaSession>{};
        // Minute 650 is 10:50, the session's own end. The end is exclusive: at that minute the
        // session is already past and now gets its row.
        QTest::newRow("at the end minute") << QList<AgendaSession>{plain("10:00", "10:50")} << 650
                                           << "10:00 past | now" << QList<AgendaSession>{};
        // With no sessions there is nothing to measure a gap against, so a known time gives the
        // now row by itself and an unknown one gives no rows.
        QTest::newRow("empty day, now known") << QList<AgendaSession>{} << 600 << "now" << QList<AgendaSession>{};
        QTest::newRow("empty day, no now") << QList<AgendaSession>{} << none << "" << QList<AgendaSession>{};
        // The day before's 23:40 to 00:30 opens the day, from 00:00.
        const QList<AgendaSession> late{plain("23:40", "00:30")};
        QTest::newRow("continued, then a free morning")
            << QList<AgendaSession>{plain("09:00", "09:50")} << none << "<23:40 | Libre hasta las 09:00 | 09:00" << late;
        // Progress is measured on the part that falls on this day, not on the whole session. At
        // 00:15, 15 of the 30 minutes from 00:00 to 00:30 have gone, giving 0.50; counted from
        // 23:40 it would be 35 / 50 = 0.70.
        QTest::newRow("continued, holding now") << QList<AgendaSession>{plain("09:00", "09:50")} << 15
                                                << "<23:40 0.50 | Libre hasta las 09:00 | 09:00" << late;
        QTest::newRow("continued, then now") << QList<AgendaSession>{plain("09:00", "09:50")} << 480
                                             << "<23:40 past | now | Libre hasta las 09:00 | 09:00" << late;
        // A continuing session still gets its row when the day has no sessions of its own, and no
        // gap follows it because there is no later start to be free until.
        QTest::newRow("continued alone") << QList<AgendaSession>{} << none << "<23:40" << late;
        // One that ended at midnight has nothing on this day.
        QTest::newRow("ended at midnight") << QList<AgendaSession>{} << none << ""
                                           << QList<AgendaSession>{plain("23:10", "00:00")};
    }

    void rowsOfADay()
    {
        QFETCH(QList<AgendaSession>, sessions);
        QFETCH(int, now);
        QFETCH(QString, rows);
        QFETCH(QList<AgendaSession>, continuing);
        // The table uses -1 for an unknown time because its column is a plain int; here it becomes
        // the empty optional that the layout function takes. Minute 0, midnight, stays a real
        // time.
        const std::optional<int> nowMinutes = now < 0 ? std::nullopt : std::optional<int>(now);
        QCOMPARE(rowsText(agendaRows(sessions, nowMinutes, continuing)), rows);
        // 07:15 is 7 * 60 + 15 = 435, and the two functions are checked as inverses of each other.
        // The value 5 checks that hours and minutes are both padded to two digits.
        QCOMPARE(minutesOf(QStringLiteral("07:15")), 435);
        QCOMPARE(formatClock(435), QStringLiteral("07:15"));
        QCOMPARE(formatClock(5), QStringLiteral("00:05"));
    }

    // The number of days includes today: the seeded window of 60 gives 61. When the setting is 0
    // or cannot be read, the model falls back to 90 days ahead, hence 91. A mode that is absent or
    // unreadable gives the week view.
    void windowAndCalendarModeFallBackToTheirDefaults_data()
    {
        QTest::addColumn<QString>("settings"); // "" seeded, "0" a window of 0, "fail" a failing request
        QTest::addColumn<QString>("stored");   // the stored mode, or "fail" for an unreadable store
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("month");
        QTest::newRow("seeded window") << "" << "" << 61 << false;
        QTest::newRow("window of 0") << "0" << "week" << 91 << false;
        QTest::newRow("failing settings") << "fail" << "" << 91 << false;
        QTest::newRow("stored month") << "" << "month" << 61 << true;
        QTest::newRow("unreadable store") << "" << "fail" << 61 << false;
    }

    void windowAndCalendarModeFallBackToTheirDefaults()
    {
        QFETCH(QString, settings);
        QFETCH(QString, stored);
        QFETCH(int, days);
        QFETCH(bool, month);
        AgendaBackend b;
        // Faults and preferences are put in place before the view model is built, so its first
        // load already meets them. An empty setting leaves the seeded answer alone.
        if (settings == QStringLiteral("fail"))
            b.server.faults().status("/api/app/staff/booking-settings", 500);
        else if (settings == QStringLiteral("0"))
            b.server.faults().answerNext("/api/app/staff/booking-settings", DevReply::json(Json{{"bookingWindowDays", 0}}));
        if (stored == QStringLiteral("fail"))
            b.preferences->failReads = true;
        else if (!stored.isEmpty())
            b.preferences->values.insert(QStringLiteral("halvo.agenda.calendarMode"), stored);
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        // Failing settings must not become a failure of the page: the load has to end with content
        // and the fallback window.
        QVERIFY(!vm.hasErrorFor(AgendaViewModel::contentKey()));
        QCOMPARE(vm.week().size(), days);
        QCOMPARE(vm.week().first().date, kToday);
        QCOMPARE(vm.calendarMode() == AgendaCalendarMode::month, month);
        // Switching writes the mode; a store that cannot be written changes nothing.
        b.preferences->failWrites = true;
        // Switches to whichever mode is not showing, so that the write is attempted in every row.
        // The view has to change for this run even though the store refuses it, and no error may
        // be raised.
        if (month)
            runSync(vm.showWeekView());
        else
            runSync(vm.showMonthView());
        QCOMPARE(vm.calendarMode() == AgendaCalendarMode::month, !month);
        QVERIFY(!vm.hasError());
    }

    // The pending requests that cannot be read (an error, an answer that
    // cannot be read, the connection dropped) take only the requests'
    // banner: the agenda loads, with its days, and says nothing of requests.
    void pendingRequestsThatCannotBeReadTakeOnlyTheirBanner_data()
    {
        QTest::addColumn<QString>("fault");
        // The three faults fail at different points: an error status, a successful status whose
        // JSON is cut short, and no answer at all. They must end in the same state for the agenda.
        for (const char *fault : {"500", "unreadable", "dropped"})
            QTest::newRow(fault) << QString::fromLatin1(fault);
    }

    void pendingRequestsThatCannotBeReadTakeOnlyTheirBanner()
    {
        QFETCH(QString, fault);
        AgendaBackend b;
        const QByteArray path = "/api/app/staff/pending-requests";
        constexpr int times = 20; // whatever the client tries again
        if (fault == u"500")
            b.server.faults().status(path, 500, times);
        else if (fault == u"unreadable")
            b.server.faults().answerNext(path, DevReply::text(200, "[{\"id\": ", "application/json"), times);
        else
            b.server.faults().drop(path, times);
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        QVERIFY2(!vm.hasErrorFor(AgendaViewModel::contentKey()), qPrintable(vm.errorFor(AgendaViewModel::contentKey())));
        QVERIFY(vm.pageContentKnown());
        QVERIFY(!vm.week().isEmpty());
        // The server has three requests seeded, as other tests read, so 0 here shows that the
        // count was left empty and not taken from a partial answer.
        QCOMPARE(vm.pendingRequestCount(), 0);
    }

    // A side read that fails (the weekly hours, the blocks, the month's free
    // hours, the staff profile) takes only what depends on it: the
    // appointments stand; the days are drawn neither off nor free, the page
    // says the availability could not be read, and "Reintentar" reads it once
    // the server answers. Of the profile the agenda needs only the clinic's
    // zone: one read earlier, or named by the directory's record, is enough;
    // never read, the times cannot be placed and the agenda fails whole.
    void sideReadsThatFailTakeOnlyWhatDependsOnThem_data()
    {
        // The last three columns are the expected outcome: whether the agenda loads, whether the
        // weekly hours or blocks count as unread, and whether the month's free hours do. The two
        // unread flags are separate, so a failure in one must not set the other.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fault"); // "500", "unreadable", "dropped"
        QTest::addColumn<bool>("month");
        QTest::addColumn<QString>("zone"); // "read", "never", "directory"
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<bool>("monthUnread");
        const QByteArray hours = "/api/app/staff/availability";
        const QByteArray blocks = "/api/app/staff/blocks";
        const QByteArray free = "/api/app/staff/month-availability";
        const QByteArray profile = "/api/app/staff/me";
        for (const char *fault : {"500", "unreadable", "dropped"}) {
            const QString kind = QString::fromLatin1(fault);
            QTest::newRow(qPrintable(QStringLiteral("weekly hours, ") + kind)) << hours << kind << false << "read" << true << true << false;
            QTest::newRow(qPrintable(QStringLiteral("blocks, ") + kind)) << blocks << kind << false << "read" << true << true << false;
            // Needs month mode, where the month's free hours are part of what is shown; the weekly
            // hours and blocks are still read, so the general flag stays down.
            QTest::newRow(qPrintable(QStringLiteral("month's free hours, ") + kind)) << free << kind << true << "read" << true << false << true;
            QTest::newRow(qPrintable(QStringLiteral("profile, zone read before, ") + kind))
                << profile << kind << false << "read" << true << false << false;
        }
        // The reverse of the month's free hours failing: in month mode too, lost weekly hours
        // raise the general flag and leave the month's flag down.
        QTest::newRow("weekly hours in month mode") << hours << "500" << true << "read" << true << true << false;
        QTest::newRow("profile, zone from the directory") << profile << "500" << false << "directory" << true << false << false;
        QTest::newRow("profile, zone never read") << profile << "dropped" << false << "never" << false << false << false;
    }

    void sideReadsThatFailTakeOnlyWhatDependsOnThem()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, fault);
        QFETCH(bool, month);
        QFETCH(QString, zone);
        QFETCH(bool, loads);
        QFETCH(bool, unread);
        QFETCH(bool, monthUnread);
        AgendaBackend b;
        if (month)
            b.preferences->values.insert(QStringLiteral("halvo.agenda.calendarMode"), QStringLiteral("month"));
        // The zone is kept by ClinicTime and not by the view model, so a new model alone would
        // still find the one read earlier. It is forgotten here, before the load, for the cases
        // where the profile cannot supply it.
        if (zone != u"read")
            ClinicTime::forgetTimeZoneRead();
        if (zone == u"directory") {
            // A client that knows who is signed in finds her record in the directory.
            auto *booking = new BookingApiService(*b.api, [] { return std::optional<QString>(QString::fromLatin1(devdemo::therapistId)); });
            // Both services are replaced before the view model is built. The new agenda service is
            // constructed on the new booking service, so the two work from the same signed-in
            // therapist.
            core::locator().replace<StaffAgendaService>(new StaffAgendaService(*booking));
            core::locator().replace<BookingApiService>(booking);
        }
        // The repeats have to last through the first load and the failed retry further down. If
        // they ran out sooner, that retry would succeed and the checks that the data is still
        // unread would not hold.
        constexpr int times = 20; // whatever the client tries again
        if (fault == u"500")
            b.server.faults().status(path, 500, times);
        else if (fault == u"unreadable")
            b.server.faults().answerNext(path, DevReply::text(200, "[{\"id\": ", "application/json"), times);
        else
            b.server.faults().drop(path, times);
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        QCOMPARE(!vm.hasErrorFor(AgendaViewModel::contentKey()), loads);
        // Without a zone there are no days to examine, so this case checks that the failure takes
        // the whole page and that a refresh recovers once the server answers. It returns early
        // because the checks below assume loaded content.
        if (!loads) {
            QVERIFY(vm.failureStandsAlone());
            b.server.faults().clear();
            runSync(vm.refresh());
            QVERIFY(!vm.hasErrorFor(AgendaViewModel::contentKey()));
            QVERIFY(sessionOf(vm, QStringLiteral("Bruno Castro"), kToday));
            return;
        }
        // The appointments stand, whatever failed beside them.
        QVERIFY(vm.pageContentKnown());
        QVERIFY(sessionOf(vm, QStringLiteral("Bruno Castro"), kToday));
        QCOMPARE(vm.pendingRequestCount(), 3);
        QCOMPARE(vm.availabilityUnread(), unread);
        QCOMPARE(vm.monthAvailabilityUnread(), monthUnread);
        using professional_calendar::DayAvailability;
        const QDate sunday(2026, 3, 15);
        const QDate congreso(2026, 3, 20);    // a full-day block
        const QDate supervision(2026, 3, 13); // a partial block
        // What was not read is drawn neither off nor free.
        QCOMPARE(vm.isDayOff(sunday), !unread);
        // One flag covers both reads: when the weekly hours alone fail, the full-day block on the
        // 20th is not drawn either, and when the blocks alone fail, Sunday is not drawn as off.
        // Half of the availability is not shown as if it were all of it.
        QCOMPARE(vm.isDayOff(congreso), !unread);
        QCOMPARE(vm.hasPartialBlock(supervision), !unread);
        QCOMPARE(vm.partialBlocksOn(supervision).isEmpty(), unread);
        // A past day is closed whatever could be read.
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 10)), DayAvailability::disabled);
        // Unknown is kept distinct from disabled, so a day whose free hours were not read does not
        // look closed.
        if (month && monthUnread)
            QCOMPARE(vm.availabilityOf(QDate(2026, 3, 17)), DayAvailability::unknown);

        // Tried again while the server still fails: nothing is taken as read.
        if (unread || monthUnread) {
            // The retry has to end by itself while the faults still stand: its busy flag goes down
            // and the unread flags keep their values, which leaves the retry available again.
            runSync(vm.retryAvailability());
            QVERIFY(!vm.retryingAvailability());
            QCOMPARE(vm.availabilityUnread(), unread);
            QCOMPARE(vm.monthAvailabilityUnread(), monthUnread);
        }
        // Once the server answers, "Reintentar" reads what failed.
        b.server.faults().clear();
        // For the profile cases nothing was unread, so this also checks that a retry with nothing
        // to fetch does no harm to what is shown.
        runSync(vm.retryAvailability());
        QVERIFY(!vm.availabilityUnread());
        QVERIFY(!vm.monthAvailabilityUnread());
        QVERIFY(vm.isDayOff(sunday));
        QVERIFY(vm.isDayOff(congreso));
        QVERIFY(vm.hasPartialBlock(supervision));
        // The month's levels are compared in month mode, where they are read. The 17th needs just
        // to stop being unknown, since its level depends on the seeded slots.
        if (month) {
            QCOMPARE(vm.availabilityOf(congreso), DayAvailability::disabled);
            QVERIFY(vm.availabilityOf(QDate(2026, 3, 17)) != DayAvailability::unknown);
        }
        QVERIFY(!vm.hasErrorFor(AgendaViewModel::contentKey()));
    }

    // Supplies its own free-hour counts to pin the limits between levels, then checks which rule
    // wins when a count and another reason to close the day disagree, and how far the month can be
    // moved.
    void monthModeLevelsAndBounds()
    {
        AgendaBackend b;
        b.preferences->values.insert(QStringLiteral("halvo.agenda.calendarMode"), QStringLiteral("month"));
        Json days = Json::array();
        // Pairs of day and free slots, chosen on both sides of each limit: 2 is scarce, 3 and 5
        // are limited, 6 is available. The 10th has 9 slots but is already past, and the 18th is
        // marked as not bookable below.
        const QList<QPair<int, int>> levels = {{10, 9}, {12, 2}, {13, 3}, {16, 5}, {17, 6}, {18, 0}};
        for (const auto &[day, free] : levels)
            days.push_back(Json{{"date", QDate(2026, 3, day).toString(Qt::ISODate).toStdString()},
                                {"freeSlotCount", free},
                                {"isBookable", day != 18}});
        b.server.faults().answerNext("/api/app/staff/month-availability", DevReply::json(days));
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        using professional_calendar::DayAvailability;
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 10)), DayAvailability::disabled); // past, whatever its slots
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 12)), DayAvailability::scarce);
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 13)), DayAvailability::limited);
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 16)), DayAvailability::limited);
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 17)), DayAvailability::available);
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 18)), DayAvailability::disabled); // not bookable
        QCOMPARE(vm.availabilityOf(QDate(2026, 3, 20)), DayAvailability::disabled); // "Congreso", full day
        // Sixty days from 11 March is 10 May, so 1 June, 82 days ahead, falls outside. Like the
        // 20th, it has no entry in the answer given above.
        QCOMPARE(vm.availabilityOf(QDate(2026, 6, 1)), DayAvailability::disabled);  // beyond the 60-day window
        QVERIFY(vm.hasPartialBlock(QDate(2026, 3, 13)));                           // "Supervisión"
        QVERIFY(vm.isDayOff(QDate(2026, 3, 15)));                                  // Sunday
        QVERIFY(!vm.isDayOff(QDate(2026, 3, 16)));
        // The visible month is the current one, and the calendar does not go back before it.
        QVERIFY(!vm.canGoPreviousMonth());
        QVERIFY(vm.canGoNextMonth());
        int moves = 0;
        // The cap of 40 ends the loop if the forward limit were ever lost. The expected count is 9
        // steps from March to December 2026 plus 12 more to December 2027.
        while (vm.canGoNextMonth() && moves < 40) {
            runSync(vm.showNextMonth());
            ++moves;
        }
        QCOMPARE(vm.visibleMonth(), QDate(2027, 12, 1));
        QCOMPARE(moves, 21);
        QVERIFY(vm.canGoPreviousMonth());
    }

    // Guards the end of the month's range. A range that stopped at the start of the 31st would
    // lose this 18:00 session.
    void theLastDayOfTheMonthIsLoaded()
    {
        AgendaBackend b;
        b.preferences->values.insert(QStringLiteral("halvo.agenda.calendarMode"), QStringLiteral("month"));
        b.server.store().addReservation(confirmedAt(QStringLiteral("Último Día"), clinicMs(QDate(2026, 3, 31), 18, 0)));
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        const auto last = sessionOf(vm, QStringLiteral("Último Día"), QDate(2026, 3, 31));
        QVERIFY(last);
        QCOMPARE(last->status, AgendaStatus::upcoming);
        // The covered range names its last day inclusively, while the requests send an exclusive
        // end, the following midnight. Midnight on 1 April at the clinic is 03:00 UTC, which is
        // why the two look a day apart.
        QCOMPARE(vm.coveredRange().end, QDate(2026, 3, 31));
        // The end sent is the clinic midnight after the last day.
        const DevRequest agenda = b.server.requestsTo("/api/app/staff/agenda").last();
        QCOMPARE(agenda.queryValue(QStringLiteral("to")).value_or(QString()), QStringLiteral("2026-04-01T03:00:00.000Z"));
        // The recordings are asked for over the same end as the agenda; with a shorter range, a
        // session on the last day would be loaded without its recording.
        const DevRequest sessions = b.server.requestsTo("/api/app/sesiones").last();
        QCOMPARE(sessions.queryValue(QStringLiteral("Hasta")).value_or(QString()),
                 QStringLiteral("2026-04-01T03:00:00.000Z"));
    }

    void nowIsTheClinicsClockWhateverTheComputersZone()
    {
        AgendaBackend b;
        b.deviceZone.setZone("Europe/Madrid"); // 14:20 on the computer, 10:20 at the clinic
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        QCOMPARE(vm.today(), kToday);
        // 620 minutes, the clinic's 10:20. Read from the computer's zone it would be 14:20, or
        // 860.
        QCOMPARE(vm.currentMinutes(), 10 * 60 + 20);
        QCOMPARE(vm.nowMinutes().value_or(-1), 10 * 60 + 20);
        // At 14:20 Bruno's 11:00 session would already be over, so this status fails if the
        // computer's clock is used for it.
        QCOMPARE(sessionOf(vm, QStringLiteral("Bruno Castro"), kToday)->status, AgendaStatus::next);
    }

    // Follows the desktop calendar through its week, day and month views, checking that title,
    // eyebrow, days and hours change together, including across month and year ends.
    void desktopTitlesEyebrowsAndHours()
    {
        AgendaBackend b;
        // 07:15 on Thursday, and a request on Friday running past midnight.
        b.server.store().addReservation(confirmedAt(QStringLiteral("Temprano"), clinicMs(QDate(2026, 3, 12), 7, 15)));
        b.server.store().addReservation(
            confirmedAt(QStringLiteral("Tarde"), clinicMs(QDate(2026, 3, 12), 23, 30), 50, 1));
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        QCOMPARE(vm.desktopView(), AgendaDesktopView::week);
        QCOMPARE(vm.desktopTitle(), QStringLiteral("Semana del 9 al 15"));
        QCOMPARE(vm.desktopEyebrow(), QStringLiteral("Marzo 2026"));
        // The pair is the first and last hour shown, the last one included: 07:15 brings the first
        // down from 8 to 7, and 23:30 takes the last up from 20 to 23.
        QCOMPARE(vm.desktopHours(), qMakePair(7, 23));
        runSync(vm.showDesktopView(AgendaDesktopView::day));
        QCOMPARE(vm.desktopTitle(), QStringLiteral("Hoy, miércoles 11 de marzo"));
        // The day view looks at Wednesday alone, so Thursday's early and late sessions no longer
        // stretch the hours.
        QCOMPARE(vm.desktopHours(), qMakePair(8, 20));
        runSync(vm.showDesktopView(AgendaDesktopView::month));
        QCOMPARE(vm.desktopTitle(), QStringLiteral("Marzo"));
        QCOMPARE(vm.desktopEyebrow(), QStringLiteral("2026"));
        // The month is shown in whole weeks from Monday. 1 March 2026 is a Sunday, so the grid
        // opens on 23 February; the 31st is a Tuesday, so it closes on Sunday 5 April, six weeks
        // in all.
        QCOMPARE(vm.desktopDays().first(), QDate(2026, 2, 23));
        QCOMPARE(vm.desktopDays().last(), QDate(2026, 4, 5));
        // Opening a day also switches to the day view, as the title shows. The week view chosen
        // next is the one around that day, not the one around today.
        runSync(vm.openDesktopDay(QDate(2026, 3, 31)));
        QCOMPARE(vm.desktopTitle(), QStringLiteral("Martes 31 de marzo"));
        runSync(vm.showDesktopView(AgendaDesktopView::week));
        QCOMPARE(vm.desktopTitle(), QStringLiteral("Semana del 30 mar al 5 abr"));
        QCOMPARE(vm.desktopEyebrow(), QStringLiteral("Marzo – Abril 2026"));
        // The last day of 2026 is a Thursday; its week runs from 28 December to 3 January, so the
        // eyebrow has to name both years.
        runSync(vm.openDesktopDay(QDate(2026, 12, 31)));
        runSync(vm.showDesktopView(AgendaDesktopView::week));
        QCOMPARE(vm.desktopEyebrow(), QStringLiteral("Diciembre 2026 – Enero 2027"));
        runSync(vm.showNextDesktopRange());
        QCOMPARE(vm.desktopDays().first(), QDate(2027, 1, 4));
        // The 15th is a Sunday and belongs to the week begun on the 9th. A week counted from
        // Sunday would give a different answer here.
        QCOMPARE(AgendaViewModel::mondayOf(QDate(2026, 3, 15)), QDate(2026, 3, 9));
        QCOMPARE(AgendaViewModel::addDays(QDate(2026, 2, 28), 1), QDate(2026, 3, 1));
    }

    void theNightsPartNeverSharesTheFirstHour_data()
    {
        QTest::addColumn<bool>("late");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("firstHour");
        // Thursday 23:40 to 00:30, and Friday's first session. The night's
        // end takes no hour of Friday (the grid marks it above the hours):
        // the hours are Friday's own, as without it.
        QTest::newRow("at the first hour") << true << 8 << 0 << 8;
        QTest::newRow("in its half hour") << true << 8 << 15 << 8;
        QTest::newRow("after its half hour") << true << 8 << 30 << 8;
        QTest::newRow("mid morning") << true << 10 << 0 << 8;
        // Friday's own 07:15 start is what lowers the first hour; the night's end at 00:30 would
        // have lowered it to 0 if it counted.
        QTest::newRow("before the usual hours") << true << 7 << 15 << 7;
        QTest::newRow("no late session") << false << 8 << 0 << 8;
    }

    void theNightsPartNeverSharesTheFirstHour()
    {
        QFETCH(bool, late);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, firstHour);
        AgendaBackend b;
        const QDate thursday = kToday.addDays(1);
        const QDate friday = thursday.addDays(1);
        // 23:40 plus 50 minutes ends at 00:30 on Friday, which makes it a session of Thursday that
        // continues on Friday.
        if (late)
            b.server.store().addReservation(confirmedAt(QStringLiteral("Noche"), clinicMs(thursday, 23, 40), 50));
        b.server.store().addReservation(confirmedAt(QStringLiteral("Mañana"), clinicMs(friday, hour, minute), 50));
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        // The continuing session is still reported for Friday even though it takes no hour of the
        // grid, so what is left out of the hours is not lost.
        QCOMPARE(vm.sessionsContinuingOn(friday).size(), late ? 1 : 0);
        QCOMPARE(vm.desktopHours().first, firstHour);
        // The day view of Friday alone follows the same rule.
        runSync(vm.openDesktopDay(friday));
        QCOMPARE(vm.desktopHours().first, firstHour);
    }

    // Each row places one extra session on Thursday and gives the hours expected for the whole
    // week. The range grows to hold a session but does not shrink below 8 to 20.
    void theWeeksHoursHoldEverySessionOfTheWeek_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("firstHour");
        QTest::addColumn<int>("lastHour");
        // The practice's week alone spans 08:00 to 20:59.
        QTest::newRow("at midnight") << 0 << 0 << 50 << 0 << 20;
        QTest::newRow("early morning") << 7 << 15 << 50 << 7 << 20;
        // 22:15 plus 50 minutes ends at 23:05, so the range must reach hour 23 and not stop at the
        // hour of the start.
        QTest::newRow("late evening") << 22 << 15 << 50 << 8 << 23;
        // 23:10 plus 50 minutes ends at exactly 24:00. The last hour stays 23, and the session
        // does not count as continuing on Friday.
        QTest::newRow("ending at midnight") << 23 << 10 << 50 << 8 << 23;
        // Its part after midnight is pinned to the top of the next day: the
        // week keeps the practice's hours in view.
        QTest::newRow("past midnight") << 23 << 30 << 50 << 8 << 23;
        // Ends at 02:00 on Friday. Were that part placed in the hours, the first one would fall
        // from 8 to 0.
        QTest::newRow("two hours past midnight") << 23 << 0 << 180 << 8 << 23;
    }

    void theWeeksHoursHoldEverySessionOfTheWeek()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, minutes);
        QFETCH(int, firstHour);
        QFETCH(int, lastHour);
        AgendaBackend b;
        const QDate thursday = kToday.addDays(1);
        b.server.store().addReservation(
            confirmedAt(QStringLiteral("Fuera de hora"), clinicMs(thursday, hour, minute), minutes));
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        const auto session = sessionOf(vm, QStringLiteral("Fuera de hora"), thursday);
        QVERIFY(session);
        QCOMPARE(session->start, formatClock(hour * 60 + minute));
        QCOMPARE(vm.desktopHours(), qMakePair(firstHour, lastHour));
        // The grid draws the session from its start to its end or to the end of its day.
        const QPair<int, int> hours = vm.desktopHours();
        QVERIFY(hours.first * 60 <= minutesOf(session->start));
        // The last hour is included in full, hence the + 1: with 23 as the last hour, starts up to
        // 23:59 fit.
        QVERIFY(minutesOf(session->start) < (hours.second + 1) * 60);
        // A reload of the same week keeps the range.
        runSync(vm.refresh());
        QCOMPARE(vm.desktopHours(), qMakePair(firstHour, lastHour));
        // Leaving the week and returning must give the same hours, so neither the other week's
        // range nor the earlier one may leak into the result.
        runSync(vm.showNextDesktopRange());
        runSync(vm.showPreviousDesktopRange());
        QCOMPARE(vm.desktopHours(), qMakePair(firstHour, lastHour));

        // Friday's grid and Friday's day list both mark its end after
        // midnight; it is counted once, on Thursday, where it starts.
        const bool pastMidnight = hour * 60 + minute + minutes > 1440;
        // The comparison above is strict: 23:10 plus 50 gives 1440 minutes and does not run over,
        // while 23:30 plus 50 gives 1460 and does.
        const QDate friday = thursday.addDays(1);
        QCOMPARE(vm.sessionsContinuingOn(friday).size(), pastMidnight ? 1 : 0);
        // The counts are taken from the model's own lists because the seeded week has sessions of
        // its own, so fixed numbers would tie this test to the seed.
        const int fridaySessions = int(vm.sessionsOn(friday).size());
        const int thursdaySessions = int(vm.sessionsOn(thursday).size());
        vm.selectDate(friday);
        QCOMPARE(vm.visibleContinuing().size(), pastMidnight ? 1 : 0);
        // The count leaves the continuing session out, otherwise it would be counted on both days.
        QCOMPARE(vm.sessionCount(), fridaySessions);
        if (pastMidnight)
            QCOMPARE(vm.visibleContinuing().first().clientName, QStringLiteral("Fuera de hora"));
        // The mark on the day strip follows the same rule: a day holding nothing but the end of
        // the night before is not marked as having sessions.
        for (const AgendaDay &day : vm.week())
            if (day.date == friday)
                QCOMPARE(day.hasSessions, fridaySessions > 0);
        vm.selectDate(thursday);
        QVERIFY(vm.visibleContinuing().isEmpty());
        QCOMPARE(vm.sessionCount(), thursdaySessions);
        const QList<AgendaSession> thursdayList = vm.daySessions();
        QVERIFY(std::any_of(thursdayList.cbegin(), thursdayList.cend(),
                            [](const AgendaSession &s) { return s.clientName == QStringLiteral("Fuera de hora"); }));
    }

    // Drives the poll by advancing the fake clock in steps of its interval, and checks the time it
    // sends, the banner it raises, what a failure logs and that disposing stops it. Advancing only
    // triggers the request; the answer arrives through the event loop, hence the waits after each
    // step.
    void thePollCarriesItsSinceAndRaisesTheBanner()
    {
        AgendaBackend b;
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        const QDateTime baseline = vm.lastCheckedAtUtc().value_or(QDateTime());
        QVERIFY(baseline.isValid());
        QCOMPARE(vm.pendingRequestCount(), 3);
        // Counts are compared with one taken just before, since requests may already have been
        // made by the load.
        const int before = int(b.server.requestsTo("/api/app/staff/has-new-reservations").size());
        b.time.advance(AgendaViewModel::pollIntervalMs);
        QVERIFY(spinUntil([&] { return b.server.requestsTo("/api/app/staff/has-new-reservations").size() > before; }));
        const DevRequest first = b.server.requestsTo("/api/app/staff/has-new-reservations").last();
        // The time sent is the one recorded by the last check, in UTC with milliseconds. Sending
        // the current time would skip what arrived between the two.
        QCOMPARE(first.queryValue(QStringLiteral("since")).value_or(QString()),
                 baseline.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
        // Waiting for the recorded time to change shows that the answer has been handled, not just
        // that the request was sent. The reservation added next must be newer than this time.
        QVERIFY(spinUntil([&] { return vm.lastCheckedAtUtc() != baseline; }));
        QVERIFY(!vm.showNewReservationsBanner());

        DevReservation request = confirmedAt(QStringLiteral("Nueva Solicitud"), clinicMs(QDate(2026, 3, 17), 10, 0), 50, 1);
        // One second after the poll just finished, so the next poll sees it as new; the helper's
        // default of a day earlier would fall before the time sent.
        request.createdUtcMs = b.time.nowUtcMs() + 1000;
        b.server.store().addReservation(request);
        b.time.advance(AgendaViewModel::pollIntervalMs);
        QVERIFY(spinUntil([&] { return vm.showNewReservationsBanner(); }));
        // The poll that raises the banner also brings the count up to date, from 3 to 4, before
        // the banner is applied.
        QCOMPARE(vm.pendingRequestCount(), 4);
        QCOMPARE(vm.pendingRequestsLabel(), QStringLiteral("4 solicitudes esperan respuesta"));
        runSync(vm.applyNewReservationsBanner());
        QVERIFY(!vm.showNewReservationsBanner());

        // The capture starts before the failing poll so that its line is caught. A failure is
        // logged once and does not stop the timers.
        testing_support::LogCapture log;
        b.server.faults().status("/api/app/staff/has-new-reservations", 500);
        b.time.advance(AgendaViewModel::pollIntervalMs);
        QVERIFY(spinUntil([&] { return log.countStartingWith(QStringLiteral("AgendaViewModel.poll failed: ")) == 1; }));

        QVERIFY(vm.timersRunning());
        vm.dispose();
        QVERIFY(!vm.timersRunning());
        const int after = int(b.server.requestsTo("/api/app/staff/has-new-reservations").size());
        // Three intervals would give three polls if a timer had survived.
        b.time.advance(3 * AgendaViewModel::pollIntervalMs);
        // The condition is never true, so this just runs the event loop for 50 ms and gives a late
        // request time to reach the server before the counts are compared.
        spinUntil([] { return false; }, 50);
        QCOMPARE(int(b.server.requestsTo("/api/app/staff/has-new-reservations").size()), after);
    }

    // Follows a tap through its outcomes: the detail as a page or as a side panel for a session in
    // the agenda's cache, and otherwise the note, the patient's last session or a dialog. The
    // steps build on each other, each one closing what it opened before the next begins.
    void aTapOpensTheDetailTheNoteOrTheLastSession()
    {
        AgendaBackend b;
        // Qt reports a child widget as visible only when its window is shown, and the dialog
        // lookups here rely on that.
        b.show();
        AgendaViewModel vm(&b.time);
        runSync(vm.load());
        // The editors read other months without touching the agenda's cache.
        const QDateTime mayFrom(QDate(2026, 5, 1), QTime(3, 0), Qt::UTC);
        // Goes straight to the booking service, past the agenda's service. If it replaced the
        // cached appointments, Ana's session would not be found there and the tap below would not
        // open its detail.
        runSync(b.booking->getAgenda(mayFrom, mayFrom.addDays(31)));
        const auto ana = sessionOf(vm, QStringLiteral("Ana Sosa"), kToday.addDays(7));
        QVERIFY(ana);
        // Spawned and not awaited, because the test has to look at the opened page and close it
        // before the flow, which ends in a refresh, can finish.
        core::spawn(vm.openSession(*ana, false), "test.openSession");
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QStringLiteral("/turno-detalle-view"); }));
        QCOMPARE(b.agenda->selectedAppointment()->id(), ana->reservation->id());
        // Taken once the page is open, so what is counted afterwards comes from closing it with
        // true, the sign that something changed. The refresh has to bring at least two more agenda
        // requests.
        const int loads = int(b.server.requestsTo("/api/app/staff/agenda").size());
        b.navigation->back(true);
        QVERIFY(spinUntil([&] { return b.server.requestsTo("/api/app/staff/agenda").size() >= loads + 2; }));

        // As a side panel, closed with true: a refresh.
        vm.setDetailPanelFactory([] {
            // A bare widget with a known name is enough: the test looks at whether the panel opens
            // and what closing it does, not at what it holds.
            auto *panel = new QWidget;
            panel->setObjectName(QStringLiteral("probe-panel"));
            return panel;
        });
        core::spawn(vm.openSession(*ana, true), "test.openSession");
        QVERIFY(dialogNamed(b, QStringLiteral("probe-panel")));
        const int panelLoads = int(b.server.requestsTo("/api/app/staff/agenda").size());
        // The detail closes itself through navigation, as after a cancellation.
        QVERIFY(b.navigation->back(true));
        QVERIFY(spinUntil([&] { return b.server.requestsTo("/api/app/staff/agenda").size() >= panelLoads + 2; }));

        // Not in the cache and waiting for review: the note.
        AgendaSession stranger = *ana;
        // Changing the id is what takes the copy out of reach of the cache; the patient and times
        // stay Ana's, so the later steps can still look up her last session.
        stranger.reservation = ana->reservation->withId(QStringLiteral("no-en-cache"));
        stranger.status = AgendaStatus::reviewNote;
        stranger.sesionId = QStringLiteral("sesion-x");
        core::spawn(vm.openSession(stranger, false), "test.openSession");
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QStringLiteral("/session-note-view"); }));
        b.navigation->back();
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QStringLiteral("/today-view"); }));

        // Not in the cache, no patient: the dialog.
        stranger.status = AgendaStatus::next;
        // Without a patient id there is nobody to look up, so the flow ends in the message and no
        // route is opened.
        stranger.reservation = stranger.reservation->withPacienteId(std::nullopt);
        core::spawn(vm.openSession(stranger, false), "test.openSession");
        QWidget *dialog = dialogNamed(b, QStringLiteral("dialog-basic-content"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("No se pudo completar"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-description"))->text(),
                 QStringLiteral("Todavía no hay una sesión anterior para este paciente."));
        b.navigation->back();
        // The next step waits for a dialog of this same name, so this one must be gone first or it
        // would be taken for the new one.
        QVERIFY(spinUntil([&] {
            for (QWidget *candidate : b.window->findChildren<QWidget *>(QStringLiteral("dialog-basic-content")))
                if (candidate->isVisible())
                    return false;
            return true;
        }));

        // A failed lookup: the server's message.
        stranger.reservation = stranger.reservation->withPacienteId(ana->reservation->pacienteId());
        b.server.faults().answerNext("/api/app/pacientes/*", DevReply::error(500, QStringLiteral("Servidor caído.")));
        core::spawn(vm.openSession(stranger, false), "test.openSession");
        dialog = dialogNamed(b, QStringLiteral("dialog-basic-content"));
        QVERIFY(dialog);
        // Checks for the server's message within the text, so wording placed around it does not
        // break the test.
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("dialog-description"))->text().contains(QStringLiteral("Servidor caído.")));
        // A failed lookup has to release the busy state, or the agenda would stay blocked behind
        // the dialog.
        QVERIFY(!vm.isBusy());
        b.navigation->back();
        QVERIFY(spinUntil([&] {
            for (QWidget *candidate : b.window->findChildren<QWidget *>(QStringLiteral("dialog-basic-content")))
                if (candidate->isVisible())
                    return false;
            return true;
        }));

        // With a last session on record: its note.
        core::spawn(vm.openSession(stranger, false), "test.openSession");
        // The same session as in the failed lookup, with the faults not cleared: the prepared
        // error was used up by one request, so this lookup reaches the server's real answer.
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QStringLiteral("/session-note-view"); }));
    }
};

// Supplies the main function with the application object that the widgets need. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestAgendaViewModel)
#include "test_agenda_view_model.moc"
