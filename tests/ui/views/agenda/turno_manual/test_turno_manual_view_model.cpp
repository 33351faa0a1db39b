/*
 * Drives the manual booking wizard's view model against an in-process agenda backend, and checks
 * the slot calculator on its own through a table of cases. A typical test arranges the backend
 * first (weekly hours, faults, focus date), then builds the view model, runs its start-up task and
 * walks the steps: patient, day with duration and slot, and repetition with the final send.
 * Results are read both from the view model's getters and from what the server received or stored.
 * Order matters, because start-up reads the focus date and the server's answers. Time is virtual:
 * nothing that depends on the clock moves until a test advances it.
 */
#include "ui/views/agenda/turno_manual/turno_manual_view_model.h"

#include "dev_reply.h"
#include "support/agenda_backend.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

// The day on which the backend's clock starts. Dates throughout the tests are worked out from it,
// such as the next Monday (16), the first Friday (13) and the end of the booking window, so
// changing it means recalculating them.
const QDate kToday(2026, 3, 11); // a Wednesday
// The pinned instant is kept in microseconds; dividing by 1000 gives the milliseconds that the
// reservations use.
constexpr qint64 kNowMs = testing_support::agendaPinnedMicros / 1000;
// Faults are set and requests are counted by these paths, so each one has to match the path the
// client calls. With a different path a fault would not reach the intended request and a count
// would stay at zero.
const QByteArray kDaily = "/api/app/staff/daily-availability";
const QByteArray kAgenda = "/api/app/staff/agenda";
const QByteArray kManual = "/api/app/staff/manual-reservation";
const QByteArray kPacientes = "/api/app/pacientes";

// The debounce runs on the test's virtual time.
class ForwardScheduler : public core::Scheduler
{
public:
    // Passes each call straight to the target. The service locator is handed a new object of this
    // class, while the clock itself stays a member of the backend.
    explicit ForwardScheduler(core::Scheduler &target) : _target(target) {}
    core::Task<> sleep(qint64 ms) override { return _target.sleep(ms); }
    core::TimerHandle once(qint64 ms, std::function<void()> fn) override { return _target.once(ms, std::move(fn)); }
    core::TimerHandle every(qint64 ms, std::function<void()> fn) override { return _target.every(ms, std::move(fn)); }

private:
    // Held by reference and not owned: the target has to outlive this object.
    core::Scheduler &_target;
};

// Turns a wall time at the clinic into UTC milliseconds, the unit DevReservation stores, so a test
// can write 17:00 and mean 17:00 at the clinic.
qint64 clinicMs(QDate date, int hour, int minute)
{
    return ClinicTime::instantFromWall(core::CivilDateTime(date, hour, minute)).toQDateTimeUtc().toMSecsSinceEpoch();
}

// Builds an appointment of the demo therapist that can be put directly into the server's store,
// bypassing the booking request. The tests use it to occupy a time before or during a wizard run.
DevReservation appointmentAt(QDate date, int hour, int minute, int minutes)
{
    DevReservation reservation;
    reservation.professionalId = QString::fromLatin1(devdemo::professionalId);
    reservation.clientName = QStringLiteral("Turno Ocupado");
    reservation.startUtcMs = clinicMs(date, hour, minute);
    reservation.minutes = minutes;
    reservation.status = 2;
    // Created 24 hours (86,400,000 ms) before the pinned now, so the reservation is older than
    // anything the test itself books.
    reservation.createdUtcMs = kNowMs - 86'400'000;
    return reservation;
}

// Splits "09:00-12:00" into start and end without checking either. value() gives an empty string
// for a missing part, so "08:00-" becomes the pair "08:00" and "". That is how the table feeds
// malformed ranges to the calculator.
QList<models::TimeRange> rangesOf(const QStringList &pairs)
{
    QList<models::TimeRange> ranges;
    for (const QString &pair : pairs) {
        const QStringList ends = pair.split(QLatin1Char('-'));
        ranges.append(models::TimeRange{ends.value(0), ends.value(1)});
    }
    return ranges;
}

// Writes the slots as one line, such as "09:00-10:00 11:00-12:00", so a single comparison covers
// starts, ends, count and order. An empty list gives an empty string.
QString startsOf(const QList<HorarioSlot> &list)
{
    QStringList starts;
    for (const HorarioSlot &slot : list)
        starts << slot.start + QLatin1Char('-') + slot.end;
    return starts.join(QLatin1Char(' '));
}

// Weekly schedule of the demo therapist: only the given weekdays (1 Monday …
// 7 Sunday) with the given ranges.
void setWeek(AgendaBackend &b, const QList<int> &weekdays, const QList<QPair<QString, QString>> &ranges)
{
    QList<DevWeekDay> week;
    for (int day = 0; day <= 6; ++day) {
        // The store counts days from 0 for Sunday, while the tests pass 7 for Sunday. Day 0 is
        // therefore looked up as 7, and days 1 to 6 keep their number.
        const int weekday = day == 0 ? 7 : day;
        const bool on = weekdays.contains(weekday);
        // All seven days are written, closed ones with no ranges, so the call replaces the whole
        // week. An empty weekday list leaves the therapist without any hours.
        week.append({day, on, on ? ranges : QList<QPair<QString, QString>>{}});
    }
    b.server.store().setWeeklySchedule(QString::fromLatin1(devdemo::professionalId), week);
}

// Looks through all descendants and skips hidden widgets of the same name. It returns null while
// none is showing, which lets a caller poll it until a dialog opens.
QWidget *visibleNamed(QWidget *root, const QString &name)
{
    for (QWidget *candidate : root->findChildren<QWidget *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. The class has no fields: a test that needs a backend builds a fresh one, so bookings
// and faults do not carry over to the next test.
class TestTurnoManualViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so the variable is already
    // set when a test creates its window.
    void init() { qputenv("HALVORA_NO_ANIMATIONS", "1"); }

    void buildHorarioSlots_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<QStringList>("held");
        // A QVariant because the calculator tells two cases apart: an invalid value means no list
        // of free starts was given, while a valid but empty list means there are no free starts.
        QTest::addColumn<QVariant>("starts");
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<QString>("expected");

        QStringList guide;
        // Builds the expected text for one-hour slots starting each half hour from 08:00 to 19:00:
        // (1140 - 480) / 30 + 1 = 23 slots. The last one starts at 19:00 because it has to end by
        // 20:00.
        for (int minutes = 8 * 60; minutes <= 19 * 60; minutes += 30)
            guide << QStringLiteral("%1:%2-%3:%4")
                         .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                         .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                         .arg((minutes + 60) / 60, 2, 10, QLatin1Char('0'))
                         .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        QTest::newRow("whole-day guide: 23 slots") << 60 << QStringList() << QVariant() << QStringList{"08:00-20:00"}
                                                   << guide.join(QLatin1Char(' '));
        // The candidates are 09:00, 09:30, 10:00, 10:30 and 11:00. The middle three overlap
        // 10:00-11:00, while the outer two only touch it and stay.
        QTest::newRow("an hour held removes three starts")
            << 60 << QStringList{"10:00-11:00"} << QVariant() << QStringList{"09:00-12:00"}
            << QStringLiteral("09:00-10:00 11:00-12:00");
        // Ends are exclusive: a slot may start at the minute a held range ends, and end at the
        // minute the next one starts.
        QTest::newRow("touching ends do not overlap")
            << 60 << QStringList{"09:00-10:00", "12:00-13:00"} << QVariant() << QStringList{"10:00-12:00"}
            << QStringLiteral("10:00-11:00 10:30-11:30 11:00-12:00");
        // With 50 minutes, 09:00 ends at 09:50 and clears the held hour, while 10:30 falls inside
        // it. "9:5" and "bad" are not valid times. The result follows the input, so 15:00 stays
        // ahead of 09:00.
        QTest::newRow("free starts: unparsable and held ones skipped, order kept")
            << 50 << QStringList{"10:00-11:00"} << QVariant(QStringList{"15:00", "9:5", "09:00", "10:30", "bad"})
            << QStringList{"08:00-20:00"} << QStringLiteral("15:00-15:50 09:00-09:50");
        // No ranges are passed at all, yet 21:00 is offered: a given list of starts replaces the
        // ranges instead of being filtered by them.
        QTest::newRow("free starts are not held to the ranges")
            << 30 << QStringList() << QVariant(QStringList{"21:00"}) << QStringList() << QStringLiteral("21:00-21:30");
        // An empty list is still a list, so there is no fallback to the 08:00-20:00 range.
        QTest::newRow("an empty list of starts offers nothing")
            << 60 << QStringList() << QVariant(QStringList()) << QStringList{"08:00-20:00"} << QString();
        // The zero becomes 60, so the last start is 09:00, the latest that still ends by 10:00.
        QTest::newRow("a duration below 1 counts as 60")
            << 0 << QStringList() << QVariant() << QStringList{"08:00-10:00"}
            << QStringLiteral("08:00-09:00 08:30-09:30 09:00-10:00");
        // If "08:00-" were read as an open-ended hold, it would block the whole range; the full
        // set of three slots shows that it blocks nothing.
        QTest::newRow("held pairs that do not parse or run backwards are ignored")
            << 60 << QStringList{"11:00-10:00", "xx-09:00", "08:00-"} << QVariant() << QStringList{"08:00-10:00"}
            << QStringLiteral("08:00-09:00 08:30-09:30 09:00-10:00");
        // A backwards range and an unparsable one are dropped individually, and the valid range
        // after them still yields its slot.
        QTest::newRow("bad ranges are skipped")
            << 60 << QStringList() << QVariant() << QStringList{"12:00-09:00", "nope-10:00", "14:00-15:00"}
            << QStringLiteral("14:00-15:00");
        QTest::newRow("a range shorter than the duration offers nothing")
            << 90 << QStringList() << QVariant() << QStringList{"09:00-10:00"} << QString();
    }

    void buildHorarioSlots()
    {
        QFETCH(int, duration);
        QFETCH(QStringList, held);
        QFETCH(QVariant, starts);
        QFETCH(QStringList, ranges);
        QFETCH(QString, expected);
        // Restores the difference the table encodes: an invalid variant becomes nullopt, and an
        // empty list stays an empty list.
        const std::optional<QStringList> given =
            starts.isValid() ? std::optional<QStringList>(starts.toStringList()) : std::nullopt;
        // The leading :: is needed because this test function has the same name and would
        // otherwise hide the free function.
        const QList<HorarioSlot> offered = ::buildHorarioSlots(duration, rangesOf(held), given, rangesOf(ranges));
        QCOMPARE(startsOf(offered), expected);
    }

    // Without any weekly hours and without daily availability, every day from
    // today is open with the day's guide; today drops a slot once it has ended.
    void noHoursAtAllOffersTheGuideAndTheClockClosesEndedSlots()
    {
        AgendaBackend b;
        // No weekday is open, which clears the demo therapist's schedule.
        setWeek(b, {}, {});
        // Daily availability fails, so the days have to be decided without the server's free
        // starts.
        b.server.faults().status(kDaily, 500, 20);
        // An empty agenda keeps existing demo appointments from removing slots, so the count of 23
        // below is exact.
        b.server.faults().answerNext(kAgenda, DevReply::json(Json::array()), 20);
        b.agenda->setFocusDate(kToday);
        TurnoManualViewModel vm;
        runSync(vm.init());
        QVERIFY(!vm.tieneHorarioHabitual());
        QVERIFY(vm.diaFueraDeHorario());
        QCOMPARE(vm.selectedDate(), kToday);
        // The 10 days of March before today are closed, and the 21 days from 11 to 31 are open.
        QSet<int> expectedDays;
        for (int day = 11; day <= 31; ++day)
            expectedDays.insert(day);
        QCOMPARE(vm.availableDays(), expectedDays);
        QCOMPARE(vm.todayDay(), std::optional<int>(11));

        vm.selectDuration(60);
        vm.selectDay(12);
        const QList<HorarioSlot> guide = vm.slotsOfDay();
        QCOMPARE(guide.size(), 23);
        QCOMPARE(guide.first(), (HorarioSlot{"08:00", "09:00"}));
        QCOMPARE(guide.last(), (HorarioSlot{"19:00", "20:00"}));
        QCOMPARE(vm.slotsTitle(), QStringLiteral("Jueves 12"));

        // 10:20 on the device: 09:30 to 10:30 has begun and is still offered; 09:00 to 10:00 is over.
        vm.selectDay(11);
        QString today = startsOf(vm.slotsOfDay());
        QVERIFY2(today.startsWith(QStringLiteral("09:30-10:30 10:00-11:00")), qPrintable(today));
        // The slot list is worked out again on each call, so moving the clock is enough and the
        // day need not be selected again. At 11:00 sharp the 10:00-11:00 slot is gone: a slot
        // whose end equals the present moment counts as ended.
        b.time.advance(40 * 60 * 1000); // 11:00
        today = startsOf(vm.slotsOfDay());
        QVERIFY2(today.startsWith(QStringLiteral("10:30-11:30")), qPrintable(today));
    }

    // Hours on other weekdays only: the wizard moves to the first working day
    // of the next three weeks, and a day off has no times at all.
    void weeklyHoursAlignTheStartAndLeaveOtherDaysEmpty()
    {
        AgendaBackend b;
        // Mondays only. From Wednesday 11 March the first working day is Monday 16, and the rest
        // of the month's open days are 23 and 30.
        setWeek(b, {1}, {{QStringLiteral("09:00"), QStringLiteral("12:00")}});
        b.server.faults().status(kDaily, 500, 20);
        b.agenda->setFocusDate(kToday);
        TurnoManualViewModel vm;
        runSync(vm.init());
        QCOMPARE(vm.selectedDate(), QDate(2026, 3, 16));
        QCOMPARE(vm.weekday(), 1);
        QVERIFY(!vm.diaFueraDeHorario());
        QCOMPARE(vm.availableDays(), (QSet<int>{16, 23, 30}));

        // A Thursday. Since the therapist does have weekly hours, the day gets no guide, unlike in
        // the test without any hours, and the weekday getter follows the chosen day.
        vm.selectDay(12);
        QVERIFY(vm.slotsOfDay().isEmpty());
        QVERIFY(vm.diaFueraDeHorario());
        QCOMPARE(vm.weekday(), 4);
    }

    // The alignment counts its days from today, not from the chosen day.
    void alignmentCountsItsDaysFromToday()
    {
        AgendaBackend b;
        b.server.faults().status(kDaily, 500, 20);
        b.agenda->setFocusDate(kToday);
        // Hours on Wednesdays only: a Wednesday focus stays put.
        setWeek(b, {3}, {{QStringLiteral("09:00"), QStringLiteral("10:00")}});
        // A second view model is built further down because the alignment takes place during
        // init().
        TurnoManualViewModel same;
        runSync(same.init());
        QCOMPARE(same.selectedDate(), kToday);
        // Focus three weeks ahead on a Thursday: the scan still starts today.
        b.agenda->setFocusDate(QDate(2026, 4, 2));
        TurnoManualViewModel later;
        runSync(later.init());
        QCOMPARE(later.selectedDate(), kToday);
        // The month on view moves back with the chosen day, so April, the month of the focus date,
        // is not left showing.
        QCOMPARE(later.month(), QDate(2026, 3, 1));
    }

    // The server's free starts decide a day they know; unknown days follow the week.
    void freeStartsDecideTheDaysTheyKnow()
    {
        AgendaBackend b;
        setWeek(b, {1, 2, 3, 4, 5}, {{QStringLiteral("09:00"), QStringLiteral("12:00")}});
        Json days = Json::array();
        // Four starts, each testing one condition: 09:00 is free, 10:00 is not available, 10:30 is
        // available but blocked, and 11:00 is available but reserved by someone. Only 09:00 should
        // be offered.
        days.push_back(Json{{"date", "2026-03-12"},
                            {"enabled", true},
                            {"slots",
                             Json::array({Json{{"start", "09:00"}, {"available", true}},
                                          Json{{"start", "10:00"}, {"available", false}},
                                          Json{{"start", "10:30"}, {"available", true}, {"blocked", true}},
                                          Json{{"start", "11:00"}, {"available", true}, {"reservedBy", "Otra"}}})}});
        // An enabled day with no slots is known to be full, which is different from a day that is
        // absent from the answer.
        days.push_back(Json{{"date", "2026-03-13"}, {"enabled", true}, {"slots", Json::array()}});
        b.server.faults().answerNext(kDaily, DevReply::json(days));
        b.server.faults().answerNext(kAgenda, DevReply::json(Json::array()), 20);
        b.agenda->setFocusDate(kToday);
        TurnoManualViewModel vm;
        runSync(vm.init());
        const QSet<int> open = vm.availableDays();
        QVERIFY(open.contains(12));
        // Friday 13 is within the weekly hours, but the server's empty list takes precedence and
        // closes it.
        QVERIFY(!open.contains(13));
        // Monday 16 is absent from the answer, so the weekly hours open it.
        QVERIFY(open.contains(16));
        QVERIFY(!open.contains(14)); // Saturday, not in the week
        // A Tuesday with weekly hours, closed because it is already past.
        QVERIFY(!open.contains(10));
        vm.selectDay(12);
        QCOMPARE(vm.slotsOfDay().size(), 1);
        QCOMPARE(vm.slotsOfDay().first().start, QStringLiteral("09:00"));
    }

    void monthMovesStayInsideTheBookingWindow()
    {
        AgendaBackend b;
        b.agenda->setFocusDate(kToday);
        TurnoManualViewModel vm;
        runSync(vm.init());
        // March holds today, so there is no earlier month to go to and the call changes nothing.
        runSync(vm.previousMonth());
        QCOMPARE(vm.month(), QDate(2026, 3, 1));
        // Six of the ten moves lead from March to September; the other four run against the end of
        // the window and are ignored.
        for (int i = 0; i < 10; ++i)
            runSync(vm.nextMonth());
        // 11 March + 180 days is 7 September.
        QCOMPARE(vm.month(), QDate(2026, 9, 1));
        // Both day numbers belong to the month on view. Today and the chosen day are in March, so
        // neither has a number in September.
        QCOMPARE(vm.todayDay(), std::nullopt);
        QCOMPARE(vm.selectedDayNumber(), std::nullopt);
        QCOMPARE(vm.selectedDate().month(), 3); // month moves keep the chosen day
        for (int i = 0; i < 10; ++i)
            runSync(vm.previousMonth());
        QCOMPARE(vm.month(), QDate(2026, 3, 1));
    }

    // The wizard reads its own copy of the agenda: showing other months leaves
    // the agenda screen's cache as the agenda loaded it.
    void monthDataNeverReplacesTheAgendaCache()
    {
        AgendaBackend b;
        b.server.store().addReservation(appointmentAt(kToday, 17, 0, 50));
        // Loads exactly one clinic day into the shared agenda, from midnight to the next midnight.
        // This is the cache that has to come through the wizard's reads unchanged.
        runSync(b.agenda->loadAgenda(ClinicTime::instantFromWall(core::CivilDateTime(kToday)).toQDateTimeUtc(),
                                     ClinicTime::instantFromWall(core::CivilDateTime(kToday.addDays(1))).toQDateTimeUtc()));
        const int cached = int(b.agenda->appointments().size());
        QVERIFY(cached >= 1);
        b.agenda->setFocusDate(kToday);
        {
            TurnoManualViewModel vm;
            runSync(vm.init());
            runSync(vm.nextMonth());
            QVERIFY(!b.server.requestsTo(kAgenda).isEmpty());
            // After the move the wizard's own rows are those of April, while the shared cache
            // still holds 11 March.
            QVERIFY(std::all_of(vm.agendaRows().begin(), vm.agendaRows().end(),
                                [](const models::StaffAppointmentRow &row) { return row.date().month() == 4; }));
        }
        QCOMPARE(int(b.agenda->appointments().size()), cached);
        QVERIFY(!b.agenda->appointmentsOn(kToday).isEmpty());
    }

    void searchWaitsTypesTwoLettersAndDropsStaleAnswers()
    {
        AgendaBackend b;
        // Installed before the view model is built, so that b.time drives the wait after typing.
        core::locator().replace<core::Scheduler>(new ForwardScheduler(b.time));
        TurnoManualViewModel vm;
        // Trimmed, this is a single letter, one short of the two a search needs.
        vm.setFormValue(QStringLiteral("busqueda"), QStringLiteral(" M "));
        vm.onBusquedaChanged();
        b.time.advance(300);
        // The condition is false throughout, so this just lets events run for a while. A request
        // sent by mistake would have time to reach the server before the count is checked.
        spinUntil([] { return false; }, 50);
        QVERIFY(b.server.requestsTo(kPacientes).isEmpty());
        QVERIFY(vm.matches().isEmpty());

        vm.setFormValue(QStringLiteral("busqueda"), QStringLiteral("a"));
        vm.onBusquedaChanged();
        // One millisecond short of the 300 ms wait. The change to "ar" starts it over, so another
        // 299 ms still sends nothing and the next single millisecond sends one request, for "ar"
        // alone.
        b.time.advance(299);
        vm.setFormValue(QStringLiteral("busqueda"), QStringLiteral("ar"));
        vm.onBusquedaChanged();
        b.time.advance(299);
        spinUntil([] { return false; }, 50);
        QVERIFY(b.server.requestsTo(kPacientes).isEmpty()); // each change restarts the wait
        b.time.advance(1);
        // The query is recorded when its answer is taken in, so this waits for the reply and not
        // just for the request.
        QVERIFY(spinUntil([&] { return !vm.lastQuery().isEmpty(); }));
        QCOMPARE(b.server.requestsTo(kPacientes).size(), 1);
        QCOMPARE(b.server.requestsTo(kPacientes).first().queryValue(QStringLiteral("Filter")),
                 std::optional<QString>(QStringLiteral("ar")));
        QVERIFY(!vm.matches().isEmpty());
        QVERIFY(vm.matches().size() <= 6);
        QCOMPARE(vm.lastQuery(), QStringLiteral("ar"));

        // An answer for a text the therapist has already changed is dropped.
        b.server.faults().delay(kPacientes, 150);
        vm.setFormValue(QStringLiteral("busqueda"), QStringLiteral("zzzz-nadie"));
        vm.onBusquedaChanged();
        b.time.advance(300);
        // The text changes while the request is under way, deliberately without
        // onBusquedaChanged(), so no new search is scheduled. The answer is dropped because its
        // text no longer equals the one in the form.
        vm.setFormValue(QStringLiteral("busqueda"), QStringLiteral("zzzz-nadie más"));
        QVERIFY(spinUntil([&] { return b.server.requestsTo(kPacientes).size() == 2; }));
        // Longer than the 150 ms delay, so the late answer has arrived by the time the getters are
        // checked. They still describe the search for "ar".
        spinUntil([] { return false; }, 300);
        QCOMPARE(vm.lastQuery(), QStringLiteral("ar"));
        QVERIFY(!vm.noMatches());

        // A search that finds nobody offers to create the patient.
        vm.onBusquedaChanged();
        b.time.advance(300);
        QVERIFY(spinUntil([&] { return vm.noMatches(); }));
        QCOMPARE(vm.lastQuery(), QStringLiteral("zzzz-nadie más"));
        QVERIFY(vm.matches().isEmpty());

        // A failed search empties the results without a message.
        b.server.faults().status(kPacientes, 500);
        vm.setFormValue(QStringLiteral("busqueda"), QStringLiteral("ar"));
        vm.onBusquedaChanged();
        b.time.advance(300);
        // The previous search left noMatches() set. A failure has to clear it, or the page would
        // offer to create a patient on the strength of a search that got no answer.
        QVERIFY(spinUntil([&] { return !vm.noMatches(); }));
        QVERIFY(vm.matches().isEmpty());
        // The failed search also clears the last query, so the earlier text does not appear to
        // have been answered.
        QCOMPARE(vm.lastQuery(), QString());
        QCOMPARE(vm.errorText(), std::nullopt);
    }

    void patientStepMessagesAndChoice()
    {
        AgendaBackend b;
        TurnoManualViewModel vm;
        // With neither a patient nor a finished search, the wizard stays on step 0 and asks for a
        // search.
        vm.continuar();
        QCOMPARE(vm.step(), 0);
        QCOMPARE(vm.errorText(), std::optional<QString>(QStringLiteral("Busca un paciente. Si no aparece, podrás crearlo.")));

        // Checks the premise of the test: the demo data holds no patient matching this text.
        const auto page = runSync(b.pacientes->list(QStringLiteral("zzzz-nadie")));
        QVERIFY(page.items().isEmpty());
        // A search that found nobody asks for name and surname.
        vm.setFormValue(QStringLiteral("busqueda"), QStringLiteral("zzzz-nadie"));
        core::locator().replace<core::Scheduler>(new ForwardScheduler(b.time));
        TurnoManualViewModel searched;
        searched.setFormValue(QStringLiteral("busqueda"), QStringLiteral("zzzz-nadie"));
        searched.onBusquedaChanged();
        // The search is still waiting, so it is not yet known that nobody matches. The message is
        // therefore the general one and not the request for a name.
        searched.continuar();
        QCOMPARE(searched.errorText(), std::optional<QString>(QStringLiteral("Busca un paciente. Si no aparece, podrás crearlo.")));
        b.time.advance(300);
        QVERIFY(spinUntil([&] { return searched.noMatches(); }));
        // The answer to the search replaces the line that asked for it.
        QCOMPARE(searched.errorText(), std::nullopt);
        searched.setFormValue(QStringLiteral("nombre"), QStringLiteral("Rocío"));
        // A first name alone is not enough for a new patient; both texts are needed to leave step
        // 0.
        searched.continuar();
        QCOMPARE(searched.errorText(), std::optional<QString>(QStringLiteral("Escribe el nombre y el apellido.")));
        searched.setFormValue(QStringLiteral("apellido"), QStringLiteral("  Núñez "));
        searched.continuar();
        QCOMPARE(searched.step(), 1);
        QCOMPARE(searched.errorText(), std::nullopt);
        QCOMPARE(searched.nombrePaciente(), QStringLiteral("Rocío Núñez"));
        // Step 1 needs a slot before it lets go, so the step number stays and only the message
        // changes.
        searched.continuar();
        QCOMPARE(searched.step(), 1);
        QCOMPARE(searched.errorText(), std::optional<QString>(QStringLiteral("Elige un horario del calendario.")));

        const auto all = runSync(b.pacientes->list());
        QVERIFY(!all.items().isEmpty());
        QSignalSpy cleared(&vm, &TurnoManualViewModel::busquedaCleared);
        // Choosing a patient emits the signal once, empties the search text and removes the error
        // left by the first continuar().
        vm.elegirPaciente(all.items().first());
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(vm.formValue(QStringLiteral("busqueda")), QString());
        QCOMPARE(vm.nombrePaciente(), all.items().first().nombreCompleto().trimmed());
        QCOMPARE(vm.errorText(), std::nullopt);
        vm.continuar();
        QCOMPARE(vm.step(), 1);
        vm.atras();
        QCOMPARE(vm.step(), 0);
        vm.quitarPaciente();
        QCOMPARE(vm.pacienteId(), std::nullopt);
    }

    // A weekly series at a time taken on its third date: the getters name the
    // taken date, the server skips it, and the dialog says so before closing.
    void seriesWithOneTakenDate()
    {
        AgendaBackend b;
        // visibleNamed() depends on this: a child widget counts as visible only when its ancestors
        // are shown too.
        b.show();
        b.server.faults().status(kDaily, 500, 50);
        const auto all = runSync(b.pacientes->list());
        const models::PacienteListaDto paciente = all.items().first();
        TurnoManualViewModel::Params params;
        params.modoSerie = true;
        params.pacienteId = paciente.id();
        params.pacienteNombre = paciente.nombreCompleto();
        b.agenda->setFocusDate(kToday);
        TurnoManualViewModel vm(params);
        // A late hour of a Friday, first free in the stand-in's practice.
        runSync(vm.initSerie(std::nullopt, 60, QStringLiteral("18:00"), 1, 5));
        QCOMPARE(vm.step(), 2);
        QCOMPARE(vm.cadence(), 1);
        QCOMPARE(vm.weekday(), 5);
        QCOMPARE(vm.selectedDate(), QDate(2026, 3, 13));
        QVERIFY(vm.selectedSlot());
        QCOMPARE(vm.selectedSlot()->start, QStringLiteral("18:00"));
        QVERIFY(spinUntil([&] { return vm.serieResumen().endsWith(QStringLiteral("todas libres en tu agenda")); }));
        // Weekly from 13 March to 29 May: 77 days, or 11 intervals, make 12 dates.
        QCOMPARE(vm.serieReservadas(), 12);

        const QDate third(2026, 3, 27);
        // Put in the store behind the view model's back, from 18:30 to 19:20, so it overlaps the
        // 18:00-19:00 session of 27 March.
        b.server.store().addReservation(appointmentAt(third, 18, 30, 50));
        const int agendaReads = int(b.server.requestsTo(kAgenda).size());
        // Choosing the same slot again makes the view model reread the agenda. The wait below asks
        // for both a new read and the new count, so it cannot pass on the old data.
        vm.selectSlot(*vm.selectedSlot());
        QVERIFY(spinUntil([&] { return int(b.server.requestsTo(kAgenda).size()) > agendaReads && vm.serieReservadas() == 11; }));
        QCOMPARE(vm.collisionDates(), QList<QDate>{third});
        QCOMPARE(vm.serieResumen(), QStringLiteral("12 sesiones · la del 27 mar ya tiene un turno"));
        QCOMPARE(vm.collisionWarningText(), QStringLiteral("Estos días ya tienen un turno y se saltearán: Vie 27 mar."));
        QCOMPARE(vm.serieTitulo(), QStringLiteral("Viernes 18:00 · cada semana"));
        // The label counts all 12 dates of the series, including the taken one; only
        // serieReservadas() drops to 11.
        QCOMPARE(vm.serieVenceLabel(), QStringLiteral("Vie 29 may · 12 sesiones"));
        QCOMPARE(vm.fechasInicioSerie().size(), 8);
        QCOMPARE(vm.duracionesSerie(), (QList<int>{30, 45, 50, 60, 90}));
        // 40 is not among the usual durations, so it is inserted in order. The chosen start is
        // kept and the end is recalculated as 18:40.
        vm.selectDuration(40);
        QCOMPARE(vm.duracionesSerie(), (QList<int>{30, 40, 45, 50, 60, 90}));
        QCOMPARE(vm.selectedSlot()->start, QStringLiteral("18:00"));
        QCOMPARE(vm.selectedSlot()->end, QStringLiteral("18:40"));
        // 18:00 to 18:40 still meets the 18:30 appointment.
        QCOMPARE(vm.serieReservadas(), 11);
        // Back to 60, the value expected in the request body below.
        vm.selectDuration(60);

        // Started without waiting, because the task does not finish until the dialog is closed and
        // the test itself has to press the button.
        auto sent = testing_support::start(vm.agendar());
        QWidget *dialog = nullptr;
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), QStringLiteral("dialog-basic-content"))); }));
        QVERIFY(!sent->done);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Algunos turnos se saltearon"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog-description"))->text(),
                 QStringLiteral("Se agendó la serie, pero estos días ya estaban ocupados y se saltearon: Vie 27 mar."));
        // The body carries the first date, the cadence and the weekday, and says nothing of the
        // taken date. ordered_json keeps the order of the keys, so comparing the text checks their
        // order too.
        const Json body = *b.server.requestsTo(kManual).last().json;
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral("{\"pacienteId\":\"%1\",\"date\":\"2026-03-13\",\"startHHMM\":\"18:00\","
                                "\"durationMinutes\":60,\"modality\":1,\"cadence\":1,\"weekday\":5}")
                     .arg(paciente.id()));
        dialog->findChild<QPushButton *>(QStringLiteral("dialog-main"))->click();
        QVERIFY(spinUntil([&] { return sent->done; }));
        QVERIFY(!sent->error);
        QVERIFY(!vm.agendando());
    }

    // A new patient goes as typed; a refused booking keeps every choice and shows the server's words.
    void newPatientBodyAndAFailedSend()
    {
        AgendaBackend b;
        b.show();
        b.server.faults().status(kDaily, 500, 50);
        b.agenda->setFocusDate(QDate(2026, 3, 12));
        TurnoManualViewModel vm;
        runSync(vm.init());
        vm.setFormValue(QStringLiteral("nombre"), QStringLiteral(" Rocío "));
        vm.setFormValue(QStringLiteral("apellido"), QStringLiteral("Núñez"));
        vm.setFormValue(QStringLiteral("telefono"), QStringLiteral("099 123 456"));
        vm.continuar();
        vm.selectDuration(50);
        // Kept in a variable because the same slot is needed later, to check that a refusal
        // preserves the choice and to fill in the expected start time.
        const QList<HorarioSlot> offered = vm.slotsOfDay();
        QVERIFY(!offered.isEmpty());
        vm.selectSlot(offered.last());
        vm.selectModality(1);
        vm.continuar();
        QCOMPARE(vm.step(), 2);

        // The 409 brings its own message, which must appear word for word.
        b.server.faults().answerNext(kManual, DevReply::error(409, QStringLiteral("Ese horario ya está ocupado.")));
        runSync(vm.agendar());
        QCOMPARE(vm.errorText(), std::optional<QString>(QStringLiteral("Ese horario ya está ocupado.")));
        QCOMPARE(vm.step(), 2);
        QCOMPARE(vm.selectedSlot(), std::optional<HorarioSlot>(offered.last()));
        QCOMPARE(vm.modality(), 1);
        // The name was typed with blanks around it and reads back trimmed.
        QCOMPARE(vm.formValue(QStringLiteral("nombre")), QStringLiteral("Rocío"));
        QVERIFY(!vm.agendando());

        // This fault affects one send: the agendar() after it reaches the server's normal
        // handling.
        b.server.faults().status(kManual, 500);
        runSync(vm.agendar());
        QVERIFY(vm.errorText().has_value());
        QVERIFY(!vm.errorText()->isEmpty());

        // The third press repeats the same choices without entering anything again. Success also
        // clears the error from the failed sends.
        runSync(vm.agendar());
        QCOMPARE(vm.errorText(), std::nullopt);
        // A single booking has cadence 0 and no weekday key, unlike the body of a series.
        const Json body = *b.server.requestsTo(kManual).last().json;
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral("{\"newPatient\":{\"nombre\":\"Rocío\",\"apellido\":\"Núñez\",\"telefono\":\"099 123 456\"},"
                                "\"date\":\"2026-03-12\",\"startHHMM\":\"%1\",\"durationMinutes\":50,\"modality\":1,"
                                "\"cadence\":0}")
                     .arg(offered.last().start));
        // The shared agenda shows the new booking without the test loading that day itself.
        QVERIFY(b.agenda->appointmentsOn(QDate(2026, 3, 12)).size() >= 1);
    }

    // A booking whose answer never came may be in the agenda: the page says
    // it is not known, looks at the agenda of its day, and pressing again
    // never books it twice. One refused at once keeps its plain failure and
    // is booked once on retry.
    void aBookingWithNoAnswerIsLookedForAndMadeOnce_data()
    {
        QTest::addColumn<QString>("fault");
        // True where the first press should end in the message that the outcome is not known.
        QTest::addColumn<bool>("toldUnknown");
        QTest::newRow("done, answered after the time-out") << "delay" << false;
        QTest::newRow("done, answered after the time-out, the agenda unreadable at first") << "delay, agenda 500" << true;
        QTest::newRow("received, never done nor answered") << "hold" << true;
        QTest::newRow("received, the connection closed before the answer") << "drop" << true;
        QTest::newRow("refused at once") << "500" << false;
    }
    void aBookingWithNoAnswerIsLookedForAndMadeOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, toldUnknown);
        AgendaBackend b;
        b.show();
        b.server.faults().status(kDaily, 500, 50);
        b.agenda->setFocusDate(QDate(2026, 3, 12));
        TurnoManualViewModel vm;
        runSync(vm.init());
        vm.setFormValue(QStringLiteral("nombre"), QStringLiteral("Rocío"));
        vm.setFormValue(QStringLiteral("apellido"), QStringLiteral("Núñez"));
        vm.continuar();
        vm.selectDuration(50);
        QVERIFY(!vm.slotsOfDay().isEmpty());
        vm.selectSlot(vm.slotsOfDay().last());
        vm.continuar();
        QCOMPARE(vm.step(), 2);
        // Counts bookings in the server's own store, which shows what was really done whatever the
        // client was told. sent() counts requests instead, so the two together tell a repeated
        // request from a repeated booking.
        const auto booked = [&] {
            int count = 0;
            for (const DevReservation &reservation : b.server.store().reservations())
                count += reservation.clientName == QStringLiteral("Rocío Núñez") ? 1 : 0;
            return count;
        };
        const auto sent = [&] { return int(b.server.requestsTo(kManual).size()); };
        if (fault.startsWith(QLatin1String("delay")))
            b.server.faults().delay(kManual, 3'600'000); // done at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            b.server.faults().hold(kManual);
        else if (fault == QLatin1String("drop"))
            b.server.faults().drop(kManual);
        else
            b.server.faults().status(kManual, 500);
        // Set after init() and the slot choice, so it is the look at the agenda after the time-out
        // that fails, not the reads that prepare the page.
        if (fault == QLatin1String("delay, agenda 500"))
            b.server.faults().status(kAgenda, 500);

        // Started without waiting, since the time-out comes only if the test moves the clock while
        // the task is running.
        auto first = testing_support::start(vm.agendar());
        // The clock must not move before the request has arrived, or the client could give up on a
        // request the server had not yet received.
        QVERIFY(spinUntil([&] { return sent() == 1; }));
        // The client waits for the answer until it gives up.
        // A 500 or a cut connection answers at once: the client learns it
        // before any virtual time passes, or its time-out would come first.
        if (!fault.startsWith(QLatin1String("delay")) && fault != QLatin1String("hold"))
            QVERIFY(spinUntil([&] { return first->done; }));
        // Up to 70 virtual seconds in steps of one, stopping as soon as the client gives up. The
        // one-hour delay is still far from over by then, so the late answer plays no part.
        for (int i = 0; i < 70 && !first->done; ++i)
            b.time.advance(1000);
        QVERIFY(spinUntil([&] { return first->done; }));
        // The task ends normally even when the booking fails; the failure is reported through
        // errorText().
        QVERIFY(!first->error);
        QVERIFY(!vm.agendando());
        // A delayed request was carried out at once and only its answer is late, so one booking
        // exists already. Held, dropped and refused requests leave none.
        QCOMPARE(booked(), fault.startsWith(QLatin1String("delay")) ? 1 : 0);
        if (toldUnknown) {
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("el servidor no respondió a tiempo");
            QCOMPARE(vm.errorText(), std::optional<QString>(TurnoManualViewModel::errorSinRespuesta(cause)));
            QVERIFY(vm.agendaIncierta());
        } else if (fault == QLatin1String("delay")) {
            // Found in the agenda: taken as booked.
            QCOMPARE(vm.errorText(), std::nullopt);
            QVERIFY(!vm.agendaIncierta());
            // The booking was found by reading the agenda, without a second request, so there is
            // nothing left to retry and the row ends here.
            QCOMPARE(sent(), 1);
            return;
        } else {
            // A plain 500 is a definite answer, so the message must not speak of an unknown
            // outcome.
            QVERIFY(vm.errorText().has_value());
            QVERIFY(!vm.errorText()->contains(QStringLiteral("No sabemos")));
            QVERIFY(!vm.agendaIncierta());
        }

        // Pressed again, as the page suggests: one booking on the server.
        runSync(vm.agendar());
        QCOMPARE(vm.errorText(), std::nullopt);
        QVERIFY(!vm.agendaIncierta());
        QCOMPARE(booked(), 1);
        // With "delay, agenda 500" the second press can read the agenda, finds the booking and
        // sends nothing, so the count stays at 1. In the other rows that get here nothing was
        // booked, and a second request makes the booking.
        QCOMPARE(sent(), fault == QLatin1String("delay, agenda 500") ? 1 : 2);
    }

    // The new patient's three texts always go, trimmed, an empty telephone too.
    void newPatientTextsAlwaysGo_data()
    {
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<QString>("sent");
        // Both expected texts contain all three keys. A missing telephone is sent as an empty
        // string, not left out.
        const QString typed = QStringLiteral("{\"nombre\":\"Rocío\",\"apellido\":\"Núñez\",\"telefono\":\"099 123 456\"}");
        const QString empty = QStringLiteral("{\"nombre\":\"Rocío\",\"apellido\":\"Núñez\",\"telefono\":\"\"}");
        QTest::newRow("typed") << QStringLiteral(" 099 123 456 ") << typed;
        QTest::newRow("left empty") << QString() << empty;
        QTest::newRow("only blanks") << QStringLiteral("   ") << empty;
    }

    void newPatientTextsAlwaysGo()
    {
        QFETCH(QString, telefono);
        QFETCH(QString, sent);
        AgendaBackend b;
        b.show();
        b.server.faults().status(kDaily, 500, 50);
        b.agenda->setFocusDate(QDate(2026, 3, 12));
        TurnoManualViewModel vm;
        runSync(vm.init());
        vm.setFormValue(QStringLiteral("nombre"), QStringLiteral("Rocío"));
        vm.setFormValue(QStringLiteral("apellido"), QStringLiteral("Núñez"));
        // A null string stands for a field that was not touched, so the form value is not set at
        // all. The row with blanks does set it, and both have to give the same body.
        if (!telefono.isNull())
            vm.setFormValue(QStringLiteral("telefono"), telefono);
        vm.continuar();
        vm.selectDuration(50);
        const QList<HorarioSlot> offered = vm.slotsOfDay();
        QVERIFY(!offered.isEmpty());
        vm.selectSlot(offered.first());
        vm.continuar();
        runSync(vm.agendar());
        QVERIFY2(!vm.errorText(), qPrintable(vm.errorText().value_or(QString())));
        const Json body = *b.server.requestsTo(kManual).last().json;
        // Only the patient part is compared, since the rest of the body depends on which slot was
        // offered first.
        QCOMPARE(QString::fromStdString(body.at("newPatient").dump()), sent);
    }

    void repetitionStepTexts()
    {
        AgendaBackend b;
        b.server.faults().status(kDaily, 500, 50);
        setWeek(b, {1, 2, 3, 4, 5}, {{QStringLiteral("15:00"), QStringLiteral("19:00")}});
        b.agenda->setFocusDate(QDate(2026, 3, 16)); // Monday
        TurnoManualViewModel vm;
        runSync(vm.init());
        // Until a cadence is chosen the booking is a single one, so there are no series dates, no
        // end label and no preview.
        QCOMPARE(vm.resumenSerie(), QStringLiteral("Una sola vez"));
        QVERIFY(vm.serieFechas().isEmpty());
        QCOMPARE(vm.serieVenceLabel(), QString());
        QCOMPARE(vm.pillPreview(), std::nullopt);
        vm.selectDuration(60);
        vm.selectSlot(HorarioSlot{QStringLiteral("15:00"), QStringLiteral("16:00")});
        QCOMPARE(vm.resumenFecha(), QStringLiteral("Lunes 16 de marzo · 15:00"));
        vm.selectCadence(2);
        // The first date moves from Monday 16 to Wednesday 18, the first Wednesday from the chosen
        // day on.
        vm.selectWeekday(3);
        QCOMPARE(vm.primeraFecha(), QDate(2026, 3, 18));
        QCOMPARE(vm.serieFechas().size(), 8);
        QCOMPARE(vm.resumenSerie(), QStringLiteral("8 turnos"));
        QCOMPARE(vm.serieTitulo(), QStringLiteral("Miércoles 15:00 · cada 2 semanas"));
        QVERIFY(vm.pillPreview().has_value());
        // A pinned weekday survives a later day change.
        vm.selectDay(20);
        QCOMPARE(vm.weekday(), 3);
        QCOMPARE(vm.primeraFecha(), QDate(2026, 3, 25));
        // The number of sessions depends on the cadence: 8 every two weeks, 6 every month.
        vm.selectCadence(3);
        QCOMPARE(vm.resumenSerie(), QStringLiteral("6 turnos"));
        QCOMPARE(vm.serieTitulo(), QStringLiteral("Miércoles · cada mes"));
    }
};

// Generates main(), which creates the application object and runs the tests. The .moc include
// after it is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestTurnoManualViewModel)
#include "test_turno_manual_view_model.moc"
