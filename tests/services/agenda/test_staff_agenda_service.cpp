/*
 * Runs StaffAgendaService end to end against a local DevServer, through the real API client and
 * network transport, with a fake clock shared by both ends. Before each test, init() builds a
 * fresh chain of clock, server, transport, API, booking service and agenda, and cleanup() takes it
 * down in reverse. A test usually queues a canned reply or error for a path with answerNext, runs
 * a service call to its end with runSync, then compares the cached state and the number of changed
 * signals. Paths without a queued reply are answered from the server's seeded store. The clinic
 * time zone is global, so init() sets it again each time.
 */
#include "services/agenda/staff_agenda_service.h"

#include "core/http_failure.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/log_capture.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using models::StaffAppointmentRow;
using models::WeekDaySchedule;
using professional_calendar::CalendarDateRange;
using testing_support::runSync;

namespace {

// Runs the task to its end and hands back what it threw, or null if it succeeded. The task's
// result is dropped, and callers test the pointer only for being set, so the kind of failure is
// not checked.
template <class T>
std::exception_ptr failureOf(core::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

DevReply jsonReply(const QByteArray &text)
{
    DevReply reply;
    reply.status = 200;
    reply.body = text;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return reply;
}

// Keeps the order and any duplicates, so comparing two of these lists checks the sorting as well
// as the membership.
QStringList idsOf(const QList<StaffAppointmentRow> &rows)
{
    QStringList ids;
    for (const StaffAppointmentRow &row : rows)
        ids << row.id();
    return ids;
}

// Today in the device's zone rather than the clinic's. The block test builds its dates around this
// day instead of using fixed ones, so it does not go stale.
QDate deviceToday()
{
    return ClinicTime::deviceLocal(ClinicTime::nowUtc()).date();
}

} // namespace

class TestStaffAgendaService : public QObject
{
    Q_OBJECT

private:
    // Declared in order of dependence: later objects hold references or addresses taken from
    // earlier ones. Members are destroyed in reverse order, so keep a new one below whatever it
    // uses.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<BookingApiService> _booking;
    std::unique_ptr<StaffAgendaService> _agenda;

    // Needs at least one recorded request, since last() on an empty list is invalid. It also
    // returns just the newest one, so a service call that makes several requests hides the earlier
    // ones.
    DevRequest lastRequest() const { return _server->requests().last(); }

    // Takes JSON objects separated by commas, without the brackets. The one-day window passed to
    // loadAgenda does not limit what is kept: the day index test sends rows over six weeks and
    // finds them again.
    void loadAgendaWith(const QByteArray &items)
    {
        _server->faults().answerNext("/api/app/staff/agenda", jsonReply("[" + items + "]"));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(_clock->nowUtcMs(), Qt::UTC);
        runSync(_agenda->loadAgenda(now, now.addDays(1)));
    }

    void loadTheSeededWeeks()
    {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(_clock->nowUtcMs(), Qt::UTC);
        // Goes to the server's own data, with no canned reply, and asks for 49 days: two weeks
        // back and five ahead of the fake clock.
        runSync(_agenda->loadAgenda(now.addDays(-14), now.addDays(35)));
    }

private slots:
    void initTestCase() { ClinicTime::ensureInitialized(); }

    void init()
    {
        // The profile test switches this global to Buenos Aires, so it must be set back before
        // each test. The expected local times below rely on Montevideo being three hours behind
        // UTC.
        ClinicTime::setTimeZoneId(QStringLiteral("America/Montevideo"));
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        // The server reads the same fake clock as the client, so advancing it moves now for both.
        // The lambda captures this, and _clock has to outlive the server.
        _server->setClock([this] { return _clock->nowUtcMs(); });
        _server->store().reset();
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        // The token is obtained from the running server, so this comes after listen(). The client
        // takes ownership of the interceptor.
        _api->client().addInterceptor(
            std::make_unique<testing_support::BearerInterceptor>(testing_support::devAccessToken(*_server)));
        _booking = std::make_unique<BookingApiService>(*_api);
        _agenda = std::make_unique<StaffAgendaService>(*_booking);
    }

    void cleanup()
    {
        // Reverse of the order in init(). The agenda refers to the booking service, which refers
        // to the API, which refers to the transport and the clock; releasing a lower one first
        // would leave a dangling reference above it.
        _agenda.reset();
        _booking.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    // ---- Weekly schedule -----------------------------------------------------------------

    void sundayIsZeroOrSevenOnTheWireAndTheFirstEntryWins()
    {
        // Sunday comes twice, as 7 (open) and then as 0 (closed), and Monday twice as well. In
        // both cases the first entry must win, so the later closed ones have no effect.
        _server->faults().answerNext(
            "/api/app/staff/availability",
            jsonReply(R"({"slotDurationMinutes":45,"days":[)"
                      R"({"dayOfWeek":7,"enabled":true,"ranges":[{"start":"10:00","end":"12:00"}]},)"
                      R"({"dayOfWeek":0,"enabled":false,"ranges":[]},)"
                      R"({"dayOfWeek":1,"enabled":true,"ranges":[{"start":"09:00","end":"13:00"},{"start":"15:00","end":"19:00"}]},)"
                      R"({"dayOfWeek":1,"enabled":false}]})"));
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);
        runSync(_agenda->loadAvailability());
        // Loading availability also fetches the blocks, in a second request, yet listeners hear
        // about it once, when both are in.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_agenda->slotDurationMinutes(), 45);
        const QList<WeekDaySchedule> &week = _agenda->weeklySchedule();
        // The week is always seven entries from Monday to Sunday, whatever the reply's order or
        // gaps, so index i holds weekday i + 1 and Sunday sits at index 6.
        QCOMPARE(week.size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(week.at(i).weekday(), i + 1);
        QCOMPARE(week.at(6).label(), QStringLiteral("Domingo"));
        QVERIFY(week.at(6).enabled());
        QCOMPARE(week.at(6).summary(), QStringLiteral("10:00–12:00"));
        QCOMPARE(week.at(0).summary(), QStringLiteral("09:00–13:00 · 15:00–19:00"));
        // Tuesday to Saturday are missing from the reply and must come out closed and without
        // ranges, not left out of the list.
        for (int i = 1; i < 6; ++i) {
            QVERIFY(!week.at(i).enabled());
            QVERIFY(week.at(i).ranges().isEmpty());
        }
        // The seeded blocks came with it.
        QCOMPARE(_agenda->blocks().size(), 2);
    }

    void aHalfDoneAvailabilityLoadKeepsTheNewWeekWithoutNotifying()
    {
        // Just the second request fails. By then the week from the first reply has been stored, so
        // it stays, while the blocks remain empty and no signal goes out.
        _server->faults().answerNext("/api/app/staff/blocks", DevReply::error(500, QStringLiteral("Se cayó")));
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);
        QVERIFY(failureOf(_agenda->loadAvailability()));
        QCOMPARE(changed.count(), 0);
        QVERIFY(_agenda->scheduleFor(1).enabled());
        QCOMPARE(_agenda->scheduleFor(6).summary(), QStringLiteral("09:00–12:00"));
        QVERIFY(_agenda->blocks().isEmpty());
    }

    void savingTheWeekSendsSundayAsZeroAndDisabledDaysWithTheirRanges()
    {
        // Monday is switched on without any hours and copied to Wednesday and Friday. In the body
        // sent below the three appear as closed, since an open day with no ranges does not count
        // as open.
        _agenda->updateSchedule(WeekDaySchedule(1, true, {}));
        _agenda->copySchedule({3, 5});
        const QList<models::TimeRange> range{{QStringLiteral("10:00"), QStringLiteral("12:00")}};
        QList<WeekDaySchedule> week = _agenda->weeklySchedule();
        week[6] = WeekDaySchedule(7, true, range);
        // A closed day that still has hours. They must travel with it, so the day can be opened
        // again later without typing them in anew.
        week[1] = WeekDaySchedule(2, false, range);
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);

        runSync(_agenda->saveSchedule());
        // Without an argument, the save sends the cached week as it stands. Nothing in the cache
        // changes, so no signal is expected.
        QCOMPARE(changed.count(), 0);
        // Compares raw bytes, so key order and spacing count too. Days go out from Monday to
        // Saturday as 1 to 6, and Sunday closes the list as 0 instead of 7.
        QCOMPARE(lastRequest().body,
                 QByteArray(R"({"days":[{"dayOfWeek":1,"enabled":false,"ranges":[]},{"dayOfWeek":2,"enabled":false,"ranges":[]},)"
                            R"({"dayOfWeek":3,"enabled":false,"ranges":[]},{"dayOfWeek":4,"enabled":false,"ranges":[]},)"
                            R"({"dayOfWeek":5,"enabled":false,"ranges":[]},{"dayOfWeek":6,"enabled":false,"ranges":[]},)"
                            R"({"dayOfWeek":0,"enabled":false,"ranges":[]}]})"));

        runSync(_agenda->saveSchedule(week));
        // A week passed in replaces the cached one once the server accepts it, and that change is
        // signalled.
        QCOMPARE(changed.count(), 1);
        const QByteArray sent = lastRequest().body;
        QVERIFY(sent.contains(R"({"dayOfWeek":2,"enabled":false,"ranges":[{"start":"10:00","end":"12:00"}]})"));
        QVERIFY(sent.contains(R"({"dayOfWeek":0,"enabled":true,"ranges":[{"start":"10:00","end":"12:00"}]})"));
        QVERIFY(_agenda->scheduleFor(7).enabled());

        // A refused save leaves the cached week as it was.
        _server->faults().answerNext("/api/app/staff/weekly-schedule", DevReply::error(400, QStringLiteral("No")));
        QList<WeekDaySchedule> other = week;
        other[0] = WeekDaySchedule(1, true, range);
        QVERIFY(failureOf(_agenda->saveSchedule(other)));
        // The refused week gave Monday 10:00 to 12:00, so empty ranges here show that the cache is
        // written after the server's answer and not before.
        QVERIFY(_agenda->scheduleFor(1).ranges().isEmpty());
        QCOMPARE(changed.count(), 1);
    }

    void copyingMondayTouchesOnlyTheChosenDays()
    {
        const QList<models::TimeRange> range{{QStringLiteral("08:00"), QStringLiteral("09:00")}};
        _agenda->updateSchedule(WeekDaySchedule(4, true, range)); // any weekday edits Monday
        QCOMPARE(_agenda->scheduleFor(1).label(), QStringLiteral("Lunes"));
        QVERIFY(_agenda->scheduleFor(1).enabled());
        QVERIFY(!_agenda->scheduleFor(4).enabled());
        // Monday is the source. The target days take over its hours and open state but keep their
        // own weekday, hence the label Viernes on day 5.
        _agenda->copySchedule({3, 5});
        QCOMPARE(_agenda->scheduleFor(3).summary(), QStringLiteral("08:00–09:00"));
        QCOMPARE(_agenda->scheduleFor(5).label(), QStringLiteral("Viernes"));
        QVERIFY(_agenda->scheduleFor(5).enabled());
        QVERIFY(!_agenda->scheduleFor(2).enabled());
        // Valid weekdays are 1 to 7; a value outside that range throws instead of returning an
        // empty day.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, _agenda->scheduleFor(8));
    }

    // ---- Appointments -------------------------------------------------------------------

    void rowsAreInClinicTimeWithOrWithoutTheServersLocalFields()
    {
        // Row a has no Z on its times, which must still be read as UTC: 13:00 becomes 10:00 in
        // Montevideo. Row b carries its own localStart, row c its own localDate, and row d has
        // neither.
        loadAgendaWith(R"({"id":"a","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2},)"
                       R"({"id":"b","startUtc":"2025-03-10T13:00:00Z","endUtc":"2025-03-10T13:50:00Z","status":2,)"
                       R"("localStart":"09:30","localEnd":"","clientName":"","paymentMethod":3},)"
                       R"({"id":"c","startUtc":"2025-03-11T01:00:00Z","endUtc":"2025-03-11T01:50:00Z","status":2,)"
                       R"("localDate":"2025-03-10","paymentMethod":1,"number":12},)"
                       R"({"id":"d","startUtc":"2025-03-11T02:30:00Z","endUtc":"2025-03-11T03:20:00Z","status":2,"paymentMethod":2})");
        const QList<StaffAppointmentRow> &rows = _agenda->appointments();
        QCOMPARE(idsOf(rows), QStringList({"a", "b", "c", "d"}));
        QCOMPARE(rows.at(0).start(), QStringLiteral("10:00"));
        QCOMPARE(rows.at(0).end(), QStringLiteral("10:50"));
        QCOMPARE(rows.at(0).date(), QDate(2025, 3, 10));
        // A missing client name becomes the placeholder, while row b's empty one is kept empty.
        // Absent and empty are different cases here.
        QCOMPARE(rows.at(0).clientName(), QStringLiteral("Paciente"));
        QCOMPARE(rows.at(0).paymentLabel(), models::StaffPaymentLabel::none);
        // The server's 09:30 wins over the 10:00 that conversion would give. Its localEnd is
        // empty, though, so the end falls back to the converted 10:50.
        QCOMPARE(rows.at(1).start(), QStringLiteral("09:30"));
        QCOMPARE(rows.at(1).end(), QStringLiteral("10:50"));
        QCOMPARE(rows.at(1).clientName(), QString());
        // Payment method 3 yields no label, just like a missing method; 1 means paid and 2 cash,
        // as rows c and d show.
        QCOMPARE(rows.at(1).paymentLabel(), models::StaffPaymentLabel::none);
        QCOMPARE(rows.at(2).date(), QDate(2025, 3, 10));
        QCOMPARE(rows.at(2).start(), QStringLiteral("22:00"));
        QCOMPARE(rows.at(2).paymentLabel(), models::StaffPaymentLabel::paid);
        QCOMPARE(rows.at(2).numberLabel(), std::optional<QString>("#12"));
        // 02:30 UTC on the 11th is 23:30 of the 10th in Montevideo.
        QCOMPARE(rows.at(3).date(), QDate(2025, 3, 10));
        QCOMPARE(rows.at(3).start(), QStringLiteral("23:30"));
        QCOMPARE(rows.at(3).paymentLabel(), models::StaffPaymentLabel::cash);
        // The full list keeps the order of the reply, but the list for a day is sorted by local
        // start: 09:30, 10:00, 22:00, 23:30. Rows c and d belong here although their UTC date is
        // the 11th.
        QCOMPARE(idsOf(_agenda->appointmentsOn(QDate(2025, 3, 10))), QStringList({"b", "a", "c", "d"}));
    }

    void failuresLeaveTheCacheAsItWas()
    {
        loadTheSeededWeeks();
        runSync(_agenda->loadAvailability());
        const QStringList rows = idsOf(_agenda->appointments());
        const qsizetype blocks = _agenda->blocks().size();
        // Makes sure there is something to lose; with an empty cache the comparisons at the end
        // would prove nothing.
        QVERIFY(rows.size() >= 20);
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);

        _server->faults().answerNext("/api/app/staff/agenda", DevReply::error(500, QStringLiteral("Se cayó")));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(_clock->nowUtcMs(), Qt::UTC);
        QVERIFY(failureOf(_agenda->loadAgenda(now, now)));

        const QString congreso = _agenda->blocks().first().groupId;
        // The path contains the block's group id, so the fault has to be queued for that exact
        // block.
        _server->faults().answerNext(("/api/app/staff/" + congreso + "/block").toLatin1(),
                                     DevReply::error(500, QStringLiteral("Se cayó")));
        QVERIFY(failureOf(_agenda->deleteBlock(congreso)));

        BookingApiService::ManualReservation taken;
        // No fault is queued for this call. The request asks for the date and start of an
        // appointment that already exists, and the server itself turns it down.
        taken.firstDate = _agenda->appointments().first().date();
        taken.startHHMM = _agenda->appointments().first().start();
        taken.pacienteId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1004");
        const std::exception_ptr refused = failureOf(_agenda->createManualReservation(taken));
        QVERIFY(refused);

        QCOMPARE(idsOf(_agenda->appointments()), rows);
        QCOMPARE(_agenda->blocks().size(), blocks);
        QCOMPARE(changed.count(), 0);
    }

    void aManualBookingReplacesTheRowWithItsIdOrAppendsIt()
    {
        loadAgendaWith(R"({"id":"a","startUtc":"2025-03-10T13:00:00Z","endUtc":"2025-03-10T13:50:00Z","status":2},)"
                       R"({"id":"b","startUtc":"2025-03-10T15:00:00Z","endUtc":"2025-03-10T15:50:00Z","status":2})");
        // The reply reuses id a with a new time, 18:00 UTC, which is 15:00 in the clinic. The
        // cached row is built from this answer and not from the fields of the request.
        _server->faults().answerNext("/api/app/staff/manual-reservation",
                                     jsonReply(R"({"appointment":{"id":"a","startUtc":"2025-03-10T18:00:00Z",)"
                                               R"("endUtc":"2025-03-10T18:50:00Z","status":2},"skippedDates":["2025-03-17"]})"));
        BookingApiService::ManualReservation m;
        m.firstDate = QDate(2025, 3, 10);
        m.pacienteId = QStringLiteral("p");
        m.startHHMM = QStringLiteral("15:00");
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);
        const StaffAgendaService::ManualBooking booking = runSync(_agenda->createManualReservation(m));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(booking.appointment.start(), QStringLiteral("15:00"));
        QCOMPARE(booking.skippedDates, QList<QDate>({QDate(2025, 3, 17)}));
        // The row is replaced in place, so a stays first here even though it now starts after b.
        // The day list below sorts by time and puts it last.
        QCOMPARE(idsOf(_agenda->appointments()), QStringList({"a", "b"}));
        QCOMPARE(_agenda->appointmentById(QStringLiteral("a"))->start(), QStringLiteral("15:00"));
        // The day list follows the replaced row's new time.
        QCOMPARE(idsOf(_agenda->appointmentsOn(QDate(2025, 3, 10))), QStringList({"b", "a"}));
    }

    void removingAnAppointmentClearsTheSelectionAndAlwaysNotifies()
    {
        loadAgendaWith(R"({"id":"a","startUtc":"2025-03-10T13:00:00Z","endUtc":"2025-03-10T13:50:00Z","status":2})");
        _agenda->setSelectedAppointment(_agenda->appointmentById(QStringLiteral("a")));
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);
        _agenda->removeAppointment(QStringLiteral("nadie"));
        // An unknown id removes nothing and still signals once. The selection survives because it
        // belongs to another appointment.
        QCOMPARE(changed.count(), 1);
        QVERIFY(_agenda->selectedAppointment());
        _agenda->removeAppointment(QStringLiteral("a"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!_agenda->selectedAppointment());
        // The row must be gone from the per-day lookup as well as from the list, and looking up
        // its id gives nullopt instead of throwing.
        QVERIFY(_agenda->appointmentsOn(QDate(2025, 3, 10)).isEmpty());
        QCOMPARE(_agenda->appointmentById(QStringLiteral("a")), std::nullopt);
    }

    void theDayIndexAnswersWhatAScanAnswers()
    {
        // Random rows over six weeks, some without local fields, many sharing a start.
        QRandomGenerator random(20260314);
        QByteArray items;
        for (int i = 0; i < 400; ++i) {
            // Days run from 1 March to 11 April, and starts fall on the hour or half hour from
            // 08:00 to 19:30. The generator has a fixed seed, so a failing run can be repeated
            // with the same rows.
            const QDate day = QDate(2025, 3, 1).addDays(random.bounded(42));
            const int hour = 8 + random.bounded(12);
            // Built in the clinic's zone, so the UTC times sent and the local fields added below
            // describe the same moment. Otherwise rows with and without local fields could land on
            // different days.
            const QDateTime start(day, QTime(hour, random.bounded(2) * 30), QTimeZone("America/Montevideo"));
            const QByteArray startUtc = start.toUTC().toString(Qt::ISODate).toLatin1();
            const QByteArray endUtc = start.addSecs(3000).toUTC().toString(Qt::ISODate).toLatin1();
            QByteArray item = "{\"id\":\"r" + QByteArray::number(i) + "\",\"startUtc\":\"" + startUtc
                              + "\",\"endUtc\":\"" + endUtc + "\",\"status\":2";
            // Rows 0, 3, 6 and so on go without local fields, so the service has to work out their
            // day and start from UTC.
            if (i % 3 != 0)
                item += ",\"localDate\":\"" + day.toString(Qt::ISODate).toLatin1() + "\",\"localStart\":\""
                        + start.time().toString(QStringLiteral("HH:mm")).toLatin1() + "\"";
            items += (i ? "," : "") + item + "}";
        }
        loadAgendaWith(items);
        // Taking a row out of the list shifts those after it, so the comparisons below also check
        // that the day lookup keeps up with a removal.
        _agenda->removeAppointment(QStringLiteral("r7"));

        // A copy of the service's list serves as the reference; the two lambdas filter it row by
        // row with no index involved.
        const QList<StaffAppointmentRow> all = _agenda->appointments();
        const auto scanOn = [&all](QDate date) {
            QList<StaffAppointmentRow> rows;
            for (const StaffAppointmentRow &row : all)
                if (professional_calendar::isSameDay(row.date(), date))
                    rows.append(row);
            // The sort is stable, so rows with the same start keep their list order, and the
            // service must break ties the same way. Comparing starts as text works because HH:mm
            // is zero-padded.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const StaffAppointmentRow &a, const StaffAppointmentRow &b) { return a.start() < b.start(); });
            return idsOf(rows);
        };
        const auto scanIn = [&all](CalendarDateRange range) {
            QList<StaffAppointmentRow> rows;
            for (const StaffAppointmentRow &row : all)
                if (range.contains(row.date()))
                    rows.append(row);
            // Left unsorted on purpose of the comparison: appointmentsIn returns rows in list
            // order, unlike appointmentsOn, which sorts by start.
            return idsOf(rows);
        };
        // Begins before the first row and ends after the last, so days without appointments are
        // compared too.
        for (QDate day = QDate(2025, 2, 25); day <= QDate(2025, 4, 20); day = day.addDays(1))
            QCOMPARE(idsOf(_agenda->appointmentsOn(day)), scanOn(day));
        for (int i = 0; i < 200; ++i) {
            const QDate first = QDate(2025, 2, 20).addDays(random.bounded(60));
            // The length runs from -3 to 399 days. A negative one gives a range that ends before
            // it starts, and the service must agree with the scan there as well.
            const CalendarDateRange range{first, first.addDays(random.bounded(-3, 400))};
            QCOMPARE(idsOf(_agenda->appointmentsIn(range)), scanIn(range));
        }
    }

    // ---- Booking requests --------------------------------------------------------------------

    void pendingRequestsLoadClearAndSwallowRefreshFailures()
    {
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);
        _agenda->clearPendingRequests();
        // Clearing a list that is already empty changes nothing, so no signal is sent; the clear
        // at the end, with three requests loaded, does send one.
        QCOMPARE(changed.count(), 0);

        QCOMPARE(runSync(_agenda->loadPendingRequests()).size(), 3);
        QCOMPARE(changed.count(), 1);

        testing_support::LogCapture log;
        _server->faults().answerNext("/api/app/staff/pending-requests", DevReply::error(503, QStringLiteral("Mantenimiento")));
        // Unlike loadPendingRequests, the refresh does not pass its failure on. runSync would
        // rethrow it here, but instead the old three requests stay, no signal goes out and one
        // line is logged.
        runSync(_agenda->refreshPendingRequests());
        QCOMPARE(_agenda->pendingRequests().size(), 3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.countStartingWith(QStringLiteral("StaffAgendaService.refreshPendingRequests failed: ")), 1);

        _agenda->clearPendingRequests();
        QCOMPARE(changed.count(), 2);
        QVERIFY(_agenda->pendingRequests().isEmpty());
    }

    void aFailedRefreshAfterSavingDailyHoursIsOnlyLogged()
    {
        const QDate monday = QDate(2031, 3, 3);
        // Hits the reload that follows the save, not the save itself, which uses another path. The
        // hours are therefore stored before anything goes wrong.
        _server->faults().answerNext("/api/app/staff/availability", DevReply::error(500, QStringLiteral("Se cayó")));
        testing_support::LogCapture log;
        const QList<models::StaffDayAvailabilityInput> days{{monday, true, true, {"08:00", "09:00"}}};
        const QList<models::StaffDayAvailability> stored = runSync(_agenda->saveDailyAvailability(days));
        // Shows that the reload was really attempted. Its failure must not hide the saved days,
        // which are still returned to the caller.
        QCOMPARE(lastRequest().path, QByteArray("/api/app/staff/availability"));
        QCOMPARE(log.countStartingWith(QStringLiteral("StaffAgendaService.saveDailyAvailability refresh failed: ")), 1);
        QCOMPARE(stored.size(), 1);
        QVERIFY(!stored.first().followsWeekly());
        // Slots are an hour apart starting at 08:00, so index 0 is 08:00 and index 2 is 10:00.
        QVERIFY(stored.first().hourSlots().at(0).free());   // 08:00, offered on this date only
        QVERIFY(!stored.first().hourSlots().at(2).available()); // 10:00 no longer offered
        // The hours repeat a week later; the week after that still follows its own.
        const QList<models::StaffDayAvailability> later = runSync(_agenda->loadDailyAvailability(monday.addDays(7), monday.addDays(8)));
        // The two days asked for are Monday the 10th and Tuesday the 11th, both ends included.
        // Monday repeats the saved hours, while Tuesday was not part of the save and still follows
        // the weekly schedule.
        QCOMPARE(later.size(), 2);
        QVERIFY(later.at(0).hourSlots().at(0).available());
        QVERIFY(later.at(1).followsWeekly());
    }

    // A day off opened to repeat every week is a working day of the weekly
    // schedule from then on, which is what the agenda reads for days off.
    void aDayOpenedEveryWeekJoinsTheWeeklySchedule()
    {
        const QDate sunday = QDate(2031, 3, 9);
        runSync(_agenda->loadAvailability());
        // Reads the service's week again on each call, so the same lambda shows the state before
        // and after a save. It returns a copy, with a closed Sunday as the fallback.
        const auto sundayOf = [&] {
            for (const models::WeekDaySchedule &day : _agenda->weeklySchedule())
                if (day.weekday() == 7)
                    return day;
            return models::WeekDaySchedule(7, false, {});
        };
        QVERIFY(!sundayOf().enabled());
        const QList<models::StaffDayAvailabilityInput> days{{sunday, true, true, {"14:00", "15:00", "17:00"}}};
        // The test does not reload the week itself; saving daily hours refreshes the schedule as
        // part of the call.
        runSync(_agenda->saveDailyAvailability(days));
        QVERIFY(sundayOf().enabled());
        const QList<models::TimeRange> ranges = sundayOf().ranges();
        // Neighbouring hours are joined and a gap splits them: 14:00 and 15:00 become 14:00 to
        // 16:00, while 17:00 stands alone until 18:00.
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges.at(0).start, QStringLiteral("14:00"));
        QCOMPARE(ranges.at(0).end, QStringLiteral("16:00"));
        QCOMPARE(ranges.at(1).start, QStringLiteral("17:00"));
        QCOMPARE(ranges.at(1).end, QStringLiteral("18:00"));
        // Closed again every week, it is a day off again.
        const QList<models::StaffDayAvailabilityInput> closed{{sunday.addDays(7), false, true, {}}};
        runSync(_agenda->saveDailyAvailability(closed));
        QVERIFY(!sundayOf().enabled());
    }

    void checkingForNewRequestsFollowsThePublicRequests()
    {
        const QDateTime since = QDateTime::fromMSecsSinceEpoch(_clock->nowUtcMs(), Qt::UTC);
        StaffAgendaService::NewReservationsCheck check = runSync(_agenda->checkNewReservations(since));
        QVERIFY(!check.hasNewReservations);
        // Compared in whole seconds, so milliseconds lost on the way through the reply do not
        // matter.
        QCOMPARE(check.checkedAtUtc.toSecsSinceEpoch(), since.toSecsSinceEpoch());
        // Moves the shared clock a minute past since, so the request added next is later than the
        // moment being asked about.
        _clock->advance(60'000);
        DevReservation request;
        request.professionalId = QString::fromLatin1(devdemo::professionalId);
        request.clientName = QStringLiteral("Lola Píriz");
        request.status = 1;
        request.startUtcMs = _clock->nowUtcMs() + 3 * 86'400'000LL;
        // Goes straight into the server's store, as if someone else had made the request; the
        // service can learn of it only by asking.
        _server->store().addReservation(request);
        check = runSync(_agenda->checkNewReservations(since));
        QVERIFY(check.hasNewReservations);
    }

    // ---- Profile and blocks -------------------------------------------------------------------

    void theProfileKeepsTheSlotLengthUnlessAPositiveOneArrives_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("expected");
        // Zero, a missing field and a number sent as text all leave the 45 loaded earlier in
        // place. A fraction is accepted and cut to whole minutes, so 30.5 gives 30.
        QTest::newRow("zero") << QByteArray("0") << 45;
        QTest::newRow("absent") << QByteArray() << 45;
        QTest::newRow("text") << QByteArray("\"30\"") << 45;
        QTest::newRow("thirty and a half") << QByteArray("30.5") << 30;
    }

    void theProfileKeepsTheSlotLengthUnlessAPositiveOneArrives()
    {
        QFETCH(QByteArray, slot);
        QFETCH(int, expected);
        _server->faults().answerNext("/api/app/staff/availability", jsonReply(R"({"slotDurationMinutes":45})"));
        runSync(_agenda->loadAvailability());
        // The object is left open so that the slot length can be appended or left out; the closing
        // brace is added when the reply is queued.
        QByteArray body = R"({"professionalId":"p1","timeZoneId":"America/Argentina/Buenos_Aires")";
        if (!slot.isEmpty())
            body += ",\"slotDurationMinutes\":" + slot;
        _server->faults().answerNext("/api/app/staff/me", jsonReply(body + "}"));
        QSignalSpy changed(_agenda.get(), &StaffAgendaService::changed);
        runSync(_agenda->loadProfile());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_agenda->slotDurationMinutes(), expected);
        QCOMPARE(_agenda->professionalId(), std::optional<QString>("p1"));
        // Loading the profile also switches the global clinic zone, which affects later
        // conversions outside this service too.
        QCOMPARE(ClinicTime::timeZoneId(), QStringLiteral("America/Argentina/Buenos_Aires"));
    }

    void blocksAreAddedFromTheServersAnswerAndUpcomingOnesSorted()
    {
        const QDate today = deviceToday();
        // The block is sent without a group id, and the cached entry gets one from the server's
        // answer. The cache starts empty here, as nothing has loaded the seeded blocks, so exactly
        // three are expected.
        runSync(_agenda->addBlock({QString(), {today.addDays(9), today.addDays(9)}, QString(), true, {}, {}}));
        runSync(_agenda->addBlock({QString(), {today.addDays(-3), today}, QStringLiteral("Licencia"), true, {}, {}}));
        runSync(_agenda->addBlock({QString(), {today.addDays(-5), today.addDays(-1)}, QStringLiteral("Viaje"), true, {}, {}}));
        QCOMPARE(_agenda->blocks().size(), 3);
        QVERIFY(!_agenda->blocks().first().groupId.isEmpty());
        QCOMPARE(_agenda->blocks().first().reason, QString());
        const QList<models::DateBlock> upcoming = _agenda->upcomingBlocks();
        // A block that ends today still counts as upcoming, while the one that ended yesterday
        // drops out. The rest are sorted by start, so Licencia comes first although it was added
        // second.
        QCOMPARE(upcoming.size(), 2);
        QCOMPARE(upcoming.at(0).reason, QStringLiteral("Licencia"));
        QCOMPARE(upcoming.at(1).range.start, today.addDays(9));

        // An unsaved block goes without a request.
        models::DateBlock draft{QString(), {today, today}, QString(), true, {}, {}};
        // Empties the record first, so that an empty list afterwards proves that deleting a block
        // without an id sends nothing.
        _server->clearRequests();
        runSync(_agenda->deleteBlock(QString()));
        QVERIFY(_server->requests().isEmpty());
        // Held as a copy, because the delete removes the very entry this id is read from.
        const QString stored = _agenda->blocks().first().groupId;
        runSync(_agenda->deleteBlock(stored));
        QCOMPARE(_agenda->blocks().size(), 2);
        Q_UNUSED(draft);
    }
};

QTEST_GUILESS_MAIN(TestStaffAgendaService)
#include "test_staff_agenda_service.moc"
