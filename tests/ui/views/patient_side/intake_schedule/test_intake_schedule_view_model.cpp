/*
 * Tests how the slot page's view model loads months and days, keeps the chosen slot and turns it
 * into a booking, a second session or a move. Each test builds its own rig with a server, a
 * navigation stack, a booking flow and a clock, loads the view model and waits until it is idle
 * before choosing anything. Results are read from the view model, from the shared flow and from
 * the requests the server recorded. A request that succeeds stays pending while the sent page is
 * open, so those tests start it without waiting and then go back; runSync serves where the request
 * ends by itself.
 */
#include "ui/views/patient_side/intake_schedule/intake_schedule_view_model.h"

#include "core/bool_notifier.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "support/intake_rig.h"
#include "support/portal_rig.h"
#include "time/date_labels.h"

#include <QTest>
#include <QTimeZone>

using testing_support::IntakeRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// These paths are used both to count recorded requests and to aim faults, so they have to match
// the ones the booking service calls.
const QByteArray kRequestPath = "/api/app/public-booking/request";
const QByteArray kSlotsPath = "/api/app/public-booking/time-slots";
const QByteArray kMonthPath = "/api/app/public-booking/month-availability";

// The first free day of the month at or after `from`, as the server lists it.
std::optional<int> firstFreeDay(IntakeRig &rig, int year, int month, int from)
{
    // Asks through the booking service and not the view model, so the expected day does not come
    // from the code under test.
    const auto days = runSync(rig.booking->getPublicMonthAvailability(year, month, rig.flow->slug));
    std::optional<int> first;
    // Keeps the smallest day seen so far, so the list may come in any order: with from at 14, free
    // days 9, 20 and 16 give 20 first and then 16. A month with no such day gives an empty
    // optional.
    for (const auto &day : days)
        if (day.freeSlotCount() > 0 && day.date().day() >= from && (!first || day.date().day() < *first))
            first = day.date().day();
    return first;
}

// Awaits a page's task and drops the QVariant it ends with, which leaves a plain Task<> to spawn.
// The task is taken by value, so the coroutine's own frame keeps it alive while it is suspended.
core::Task<> untilClosed(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// Waits until nothing is running in the view model. A QVERIFY that fails in a helper marks the
// test as failed but returns from the helper alone, so the caller still runs its next lines.
void settle(IntakeScheduleViewModel &vm)
{
    QVERIFY(spinUntil([&] { return !vm.anyBusy(); }));
}

// Clock time of an instant in a named zone: 13:00 UTC gives "10:00" in America/Montevideo and, in
// December, "07:00" in America/Mexico_City.
QString hhmmIn(const QDateTime &instant, const QByteArray &zone)
{
    return instant.toTimeZone(QTimeZone(zone)).toString(QStringLiteral("HH:mm"));
}

} // namespace

class TestIntakeScheduleViewModel : public QObject
{
    Q_OBJECT

private slots:
    void theFirstFreeDayFromTodayIsChosenWithItsFreeSlots()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        // The rig's clock stands on 14 December 2026; the dates expected in these tests all follow
        // from that.
        QCOMPARE(vm.month(), QDate(2026, 12, 1));
        QCOMPARE(vm.today(), 14);
        QVERIFY(vm.isCurrentMonth());
        QCOMPARE(vm.therapistFirstName(), QStringLiteral("Lucía"));
        QCOMPARE(vm.monthTitle(), QStringLiteral("Diciembre 2026"));
        const std::optional<int> expected = firstFreeDay(rig, 2026, 12, 14);
        QVERIFY(expected);
        QCOMPARE(vm.selectedDay(), *expected);
        QVERIFY(vm.freeDays().contains(*expected));
        // Days the server lists without free slots never count as free.
        const auto days = runSync(rig.booking->getPublicMonthAvailability(2026, 12, rig.flow->slug));
        // With all 31 days listed, the loop below covers the whole month and cannot pass on an
        // empty or partial answer.
        QCOMPARE(days.size(), 31);
        // Compares both ways: a free day missing from the set fails just like a full day found in
        // it.
        for (const auto &day : days)
            QCOMPARE(vm.freeDays().contains(day.date().day()), day.freeSlotCount() > 0);
        QVERIFY(!vm.daySlots().isEmpty());
        const QDateTime first = vm.daySlots().first().fromDate();
        // The day of a slot is its day in the therapist's zone, not in UTC: 01:00 UTC on the 15th
        // is still 22:00 on the 14th in Montevideo.
        QCOMPARE(first.toTimeZone(QTimeZone("America/Montevideo")).date(), QDate(2026, 12, *expected));
        // Loading picks a day but no slot, and without a slot there is nothing to sum up.
        QVERIFY(!vm.selectedSlot());
        QVERIFY(!vm.requestSummary());
        QCOMPARE(vm.ctaLabel(), QStringLiteral("Pedir turno"));
        QCOMPARE(vm.currentStep(), 4);
    }

    // Books a slot through the view model, then loads the same day again and compares what the
    // server lists with what the view model offers.
    void takenSlotsAreLeftOut()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        // A copy, because the list it comes from is loaded again further down.
        const models::TimeSlotDto taken = vm.daySlots().first();
        vm.selectSlot(taken);
        // Spawned and not run with runSync: the request ends after the sent page is closed, and
        // the back() that closes it comes later in this same function.
        core::spawn(vm.requestAppointment(), "test.request");
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeSentView); }));
        QVERIFY(!vm.submitError());
        rig.navigation->back(); // off the sent page
        QVERIFY(spinUntil([&] { return !vm.busy(IntakeScheduleViewModel::submitKey()); }));

        // Choosing the day that is already chosen has to ask for its slots again, or the list
        // would still show the time just booked.
        vm.selectDay(vm.selectedDay());
        settle(vm);
        // The server still lists the booked time, now with status 1. So its absence from
        // daySlots() is the view model's own filtering, not a gap in the answer.
        const auto raw = runSync(rig.booking->getPublicTimeSlots(vm.selectedDate(), rig.flow->slug));
        bool listedAsTaken = false;
        for (const auto &slot : raw)
            if (slot.fromDate() == taken.fromDate())
                listedAsTaken = slot.status() == 1;
        QVERIFY(listedAsTaken);
        for (const auto &slot : vm.daySlots()) {
            QCOMPARE(slot.status(), 0);
            QVERIFY(slot.fromDate() != taken.fromDate());
        }
    }

    void monthMovesStopAtTheCurrentMonthAndCrossTheYear()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        QVERIFY(!vm.canShowPreviousMonth());
        // Counted before the move, so the compare below shows that a refused step back asks the
        // server for nothing.
        const qsizetype monthCalls = rig.server.requestsTo(kMonthPath).size();
        vm.showPreviousMonth();
        QCOMPARE(vm.month(), QDate(2026, 12, 1));
        QCOMPARE(rig.server.requestsTo(kMonthPath).size(), monthCalls);

        vm.showNextMonth();
        // The 1st until the month's free days arrive.
        QCOMPARE(vm.month(), QDate(2027, 1, 1));
        // Read before any wait, while the new month is still loading: the days and slots of
        // December must already be gone.
        QCOMPARE(vm.selectedDay(), 1);
        QVERIFY(vm.freeDays().isEmpty() && vm.daySlots().isEmpty());
        QCOMPARE(vm.monthTitle(), QStringLiteral("Enero 2027"));
        QVERIFY(vm.canShowPreviousMonth());
        QVERIFY(!vm.isCurrentMonth());
        settle(vm);
        // January lies wholly ahead of the rig's today, so the search starts from the 1st and not
        // from the 14th.
        const std::optional<int> january = firstFreeDay(rig, 2027, 1, 1);
        QVERIFY(january);
        QCOMPARE(vm.selectedDay(), *january);
        QCOMPARE(rig.server.requestsTo(kMonthPath).last().rawQuery,
                 QByteArray("slug=lucia-fernandez&year=2027&month=1"));

        vm.showPreviousMonth();
        QCOMPARE(vm.month(), QDate(2026, 12, 1));
        // In the current month the provisional day is today, not the 1st, since the days before it
        // are past. Once the free days arrive, it moves on to the first one from the 14th.
        QCOMPARE(vm.selectedDay(), 14);
        settle(vm);
        QCOMPARE(vm.selectedDay(), *firstFreeDay(rig, 2026, 12, 14));
    }

    void theIntakeRequestSendsItsKeysInOrderAndWaitsOnTheSentPage()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        BookingFlowService &flow = *rig.flow;
        flow.patientName = QStringLiteral("Camila");
        // The surname is left empty on purpose: the list of keys expected below goes from "nombre"
        // straight to "email".
        flow.patientSurname.clear();
        flow.patientEmail = QStringLiteral("camila@example.com");
        flow.modality = QStringLiteral("Online");
        const QString firstQuestion = flow.form->preguntas().first().id().value_or(QString());
        // An answer is held under its question's key, and that same key is repeated inside the
        // answer.
        flow.answers.append({firstQuestion, models::RespuestaPreguntaDto({firstQuestion, QStringLiteral("Ansiedad"), {}})});

        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        const models::TimeSlotDto slot = vm.daySlots().first();
        vm.selectSlot(slot);
        core::spawn(vm.requestAppointment(), "test.request");
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeSentView); }));
        // Busy while the sent page is open.
        QVERIFY(vm.busy(IntakeScheduleViewModel::submitKey()));

        // ordered_json keeps the keys in the order they were sent; plain nlohmann::json sorts them
        // by name, and the order could not be checked.
        const nlohmann::ordered_json body = *rig.server.requestsTo(kRequestPath).last().json;
        QStringList keys;
        for (const auto &item : body.items())
            keys << QString::fromStdString(item.key());
        QCOMPARE(keys, QStringList({"slug", "nombre", "email", "modality", "startUtc", "formularioId", "respuestas"}));
        QVERIFY(body["nombre"] == "Camila");
        // The flow holds the modality as the word "Online", while the request carries it as the
        // number 1.
        QVERIFY(body["modality"] == 1);
        // The text is parsed back into an instant, so the test holds to the moment booked and not
        // to one way of writing it.
        QCOMPARE(ClinicTime::parseUtc(QString::fromStdString(body["startUtc"].get<std::string>())).toQDateTimeUtc(),
                 slot.fromDate());
        QCOMPARE(int(body["respuestas"].size()), 1);

        QVERIFY(flow.currentReservation);
        QVERIFY(!flow.currentReservation->id().isEmpty());
        QCOMPARE(flow.currentReservation->startDate(), slot.fromDate());
        QCOMPARE(flow.currentReservation->ownerName(), std::optional<QString>(QStringLiteral("Camila")));
        // The new reservation has to be in the flow's list as well as the current one, without a
        // reload of the portal.
        QVERIFY(flow.reservations.contains(*flow.currentReservation));
        QVERIFY(flow.hasCompletedIntake);
        QVERIFY(flow.completedIntake);
        // The intake kept in the flow is tied to the booking by the id the server gave it.
        QCOMPARE(flow.completedIntake->reservationId(), flow.currentReservation->id());
        QCOMPARE(flow.completedIntake->respuestas().size(), 1);
        QVERIFY(!flow.bookingAnother);

        rig.navigation->back();
        // The request clears its busy key after the sent page has closed, so it is over before the
        // portal is loaded again.
        QVERIFY(spinUntil([&] { return !vm.busy(IntakeScheduleViewModel::submitKey()); }));

        // The server linked the patient and kept the answers.
        runSync(flow.loadPatientPortal(rig.booking));
        QVERIFY(flow.hasCompletedIntake);
        QVERIFY(flow.completedIntake);
        QCOMPARE(flow.completedIntake->respuestas().first().texto(), std::optional<QString>(QStringLiteral("Ansiedad")));
    }

    // Another session of a patient whose intake is done names no form and
    // sends no answers, and the intake the portal shows afterwards is the one
    // completed before, answer for answer.
    void bookingAnotherKeepsTheCompletedIntake()
    {
        testing_support::PortalRig rig;
        // This patient already has a completed intake, the state that this mode starts from.
        rig.signInMartin();
        BookingFlowService &flow = *rig.flow;
        QVERIFY(flow.completedIntake);
        // A copy taken before the booking, to compare with the flow after it and again after the
        // reload.
        const models::RespuestaFormularioDto before = *flow.completedIntake;
        QVERIFY(!before.respuestas().isEmpty());
        flow.bookingAnother = true;
        {
            // The inner block ends the view model's life before the flow is checked, so what is
            // compared there is held by the flow alone.
            IntakeScheduleViewModel vm;
            runSync(vm.load());
            settle(vm);
            QVERIFY(!vm.daySlots().isEmpty());
            vm.selectSlot(vm.daySlots().first());
            core::spawn(vm.requestAppointment(), "test.another");
            QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeSentView); }));
            const core::Json sent = *rig.server.requestsTo(kRequestPath).last().json;
            // The form's key is left out altogether, while "respuestas" is still sent, as an empty
            // list.
            QVERIFY(!sent.contains("formularioId"));
            QCOMPARE(int(sent.at("respuestas").size()), 0);
            // The spawned request still works on vm. Going back lets it finish before the block
            // destroys the view model it uses.
            rig.navigation->back();
            settle(vm);
        }
        QVERIFY(flow.hasCompletedIntake);
        // The whole object is compared here, as the booking must not touch the flow's copy. After
        // the reload, the id, the form's name and the answers are compared with the same copy.
        QCOMPARE(*flow.completedIntake, before);
        runSync(flow.loadPatientPortal(rig.booking));
        QVERIFY(flow.completedIntake);
        QCOMPARE(flow.completedIntake->id(), before.id());
        QCOMPARE(flow.completedIntake->formularioNombre(), before.formularioNombre());
        QCOMPARE(flow.completedIntake->respuestas(), before.respuestas());
    }

    // Books another session first and then moves that same booking, so the second half depends on
    // the reservation made by the first.
    void bookingAnotherAndReschedulingModes()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        BookingFlowService &flow = *rig.flow;
        flow.patientName = QStringLiteral("Camila");
        flow.bookingAnother = true;
        const bool completedBefore = flow.hasCompletedIntake;
        {
            IntakeScheduleViewModel vm;
            // The mode is read from the flow, so the step and the hidden progress are right even
            // before load().
            QVERIFY(!vm.showIntakeProgress());
            QCOMPARE(vm.currentStep(), 1);
            runSync(vm.load());
            settle(vm);
            vm.selectSlot(vm.daySlots().first());
            core::spawn(vm.requestAppointment(), "test.another");
            QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeSentView); }));
            QCOMPARE(int(rig.server.requestsTo(kRequestPath).last().json->at("respuestas").size()), 0);
            // Compared with the value from before and not with a fixed one: booking another
            // session leaves the flag as it was.
            QCOMPARE(flow.hasCompletedIntake, completedBefore);
            // The flag is used up by the booking. It was set to true above, and a later visit to
            // the page must not find it still on.
            QVERIFY(!flow.bookingAnother);
            rig.navigation->back();
            settle(vm);
        }

        // Copied because the move replaces the flow's current reservation, and the old start and
        // modality are needed afterwards.
        const models::ReservationDto booked = *flow.currentReservation;
        // With bookingAnother cleared by the booking above, this target alone puts the view model
        // into its rescheduling mode.
        flow.rescheduleTarget = booked;
        IntakeScheduleViewModel vm;
        QCOMPARE(vm.ctaLabel(), QStringLiteral("Reprogramar turno"));
        QCOMPARE(vm.totalSteps(), 1);
        runSync(vm.load());
        settle(vm);
        // The first slot was booked above, so the last one gives another time; the check below
        // fails if the day has no second slot to offer.
        const models::TimeSlotDto later = vm.daySlots().last();
        QVERIFY(later.fromDate() != booked.startDate());
        vm.selectSlot(later);
        // A move goes to the home and not to the sent page, so nothing has to be closed and
        // runSync can wait for its end.
        runSync(vm.requestAppointment());
        QVERIFY(!vm.submitError());
        QCOMPARE(rig.server.requestsTo("/api/app/public-booking/reschedule-patient-reservation/" + booked.id().toUtf8()).size(), 1);
        QVERIFY(!flow.rescheduleTarget);
        QCOMPARE(flow.currentReservation->id(), booked.id());
        QCOMPARE(flow.currentReservation->startDate(), later.fromDate());
        QCOMPARE(flow.currentReservation->modality(), booked.modality());
        int held = 0;
        // Adds one for each entry with this id. A total of 1 means that the moved reservation took
        // the place of the old one; 2 would mean it was added beside it.
        for (const auto &reservation : flow.reservations)
            held += reservation.id() == booked.id();
        QCOMPARE(held, 1);
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::clientHomeView); }));
    }

    void aTakenSlotIsTheServersTextAndTheSlotStays()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        rig.flow->patientName = QStringLiteral("Camila");
        IntakeScheduleViewModel first;
        runSync(first.load());
        settle(first);
        const models::TimeSlotDto slot = first.daySlots().first();
        // Somebody else takes it in the meantime.
        runSync(rig.booking->createPublicRequest(BookingApiService::PublicRequest{
            .slug = rig.flow->slug, .nombre = QStringLiteral("Otra"), .startUtc = slot.fromDate()}));

        // The day has not been loaded again, so the view model still offers this time and the
        // refusal has to come from the server.
        first.selectSlot(slot);
        runSync(first.requestAppointment());
        QCOMPARE(first.submitError(), std::optional<QString>(QStringLiteral("Ese horario ya no está disponible. Elegí otro.")));
        // The choice is kept after the refusal, and the button is free again, so the patient can
        // read the message and pick another time.
        QCOMPARE(first.selectedSlot(), std::optional(slot));
        QVERIFY(!first.busy(IntakeScheduleViewModel::submitKey()));
        QVERIFY(rig.navigation->currentRoute() != QLatin1String(Routes::intakeSentView));
    }

    void anOlderDayAnsweringLateIsDropped()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        const QList<int> free = vm.freeDays().values();
        // Two different free days are needed. The values come from a set, so with two or more of
        // them the smallest and the largest differ.
        QVERIFY(free.size() >= 2);
        const int a = *std::min_element(free.begin(), free.end());
        const int b = *std::max_element(free.begin(), free.end());
        // Holds back the answers for both days, so that the test and not the network decides which
        // one arrives first.
        rig.server.faults().hold(kSlotsPath, 2);
        vm.selectDay(a);
        vm.selectDay(b);
        // Both requests must have reached the server before the release, since the positions used
        // there follow their arrival: 0 is day a and 1 is day b.
        QVERIFY(spinUntil([&] { return rig.server.heldCount() == 2; }));
        // The later choice answers first, the earlier one after it.
        rig.server.releaseHeld({1, 0});
        settle(vm);
        QVERIFY(spinUntil([&] { return !vm.daySlots().isEmpty(); }));
        // Leaves time for the late answer for day a to do its harm, if it were not dropped, before
        // the list is read.
        QTest::qWait(50);
        QCOMPARE(vm.selectedDay(), b);
        for (const auto &slot : vm.daySlots())
            QCOMPARE(slot.fromDate().toTimeZone(QTimeZone("America/Montevideo")).date().day(), b);
    }

    void anUnreadableAnswerAfterTheServerTookTheRequest()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        rig.flow->patientName = QStringLiteral("Camila");
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        const models::TimeSlotDto slot = vm.daySlots().first();
        vm.selectSlot(slot);
        nlohmann::ordered_json garbled;
        garbled["reservationId"] = "r-1";
        // A number where the reading expects a date text, which makes the whole answer unreadable.
        garbled["startUtc"] = 5;
        // Only the reply is swapped. The server still handles the request and books the time, as
        // the reloaded portal shows below.
        rig.server.faults().replaceReplyNext(kRequestPath, DevReply::json(garbled));
        // Counted beforehand, so that one more afterwards shows that the view model loaded the
        // portal by itself, and did so once.
        const qsizetype portalsBefore = rig.server.requestsTo("/api/app/public-booking/patient-portal").size();
        runSync(vm.requestAppointment());
        QCOMPARE(vm.submitError(), std::optional(IntakeScheduleViewModel::unconfirmedText()));
        QVERIFY(!vm.busy(IntakeScheduleViewModel::submitKey()));
        QCOMPARE(rig.server.requestsTo("/api/app/public-booking/patient-portal").size(), portalsBefore + 1);
        // The reloaded portal shows what the server booked.
        bool found = false;
        // Looked up by its start time, because the booking's real id never reached the client.
        for (const auto &reservation : rig.flow->reservations)
            found = found || reservation.startDate() == slot.fromDate();
        QVERIFY(found);
        QVERIFY(rig.navigation->currentRoute() != QLatin1String(Routes::intakeSentView));
    }

    // A request whose answer never came may have reached the therapist: the
    // page says that it is not known, looks among the patient's appointments
    // (the portal, loaded again), and asking again for the same time never
    // sends a second request; the chosen time and the answers stay. One
    // refused at once keeps its plain failure and is sent once on retry.
    void aRequestWithNoAnswerIsLookedForAndSentOnce_data()
    {
        // The text of the fault steers the test by its beginning and its end: "hold, cancelled
        // before" both holds the request and adds a cancelled appointment. A new row has to keep
        // to these words, as any text not recognised ends in the branch that answers 500.
        QTest::addColumn<QString>("fault");
        // Whether the page must say that the outcome is not known. It is false for the plain delay
        // too, as there the booking is found in the portal and counts as sent.
        QTest::addColumn<bool>("toldUnknown");
        QTest::newRow("done, answered after the time-out") << "delay" << false;
        QTest::newRow("done, answered after the time-out, the portal unreadable at first") << "delay, portal 500" << true;
        QTest::newRow("received, never done nor answered") << "hold" << true;
        QTest::newRow("received, never done nor answered, a cancelled appointment at that time")
            << "hold, cancelled before" << true;
        QTest::newRow("received, the connection closed before the answer") << "drop" << true;
        QTest::newRow("refused at once") << "500" << false;
    }
    void aRequestWithNoAnswerIsLookedForAndSentOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, toldUnknown);
        IntakeRig rig;
        rig.openLuciasIntake();
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        // The day's last slot: still free once the virtual minute has passed.
        const models::TimeSlotDto slot = vm.daySlots().last();
        vm.selectSlot(slot);
        constexpr int kCancelled = 5;
        if (fault.endsWith(QLatin1String("cancelled before"))) {
            // The patient had this time once and cancelled it: the portal still lists it.
            DevReservation cancelled;
            cancelled.professionalId = QString::fromLatin1(devdemo::professionalId);
            cancelled.patientUserId = rig.auth->userId().value_or(QString());
            cancelled.clientName = QStringLiteral("Camila");
            cancelled.startUtcMs = slot.fromDate().toMSecsSinceEpoch();
            cancelled.status = kCancelled;
            // Written straight into the store, so sent() still starts from zero. A search of the
            // portal by time alone would take this cancelled appointment for the new booking, and
            // this row shows that it must not.
            rig.server.store().addReservation(cancelled);
            runSync(rig.flow->loadPatientPortal(rig.booking));
            QVERIFY(std::any_of(rig.flow->reservations.begin(), rig.flow->reservations.end(),
                                [&](const auto &held) { return held.startDate() == slot.fromDate(); }));
        }
        // Counts in the server's own store, leaving out cancelled entries, so it tells what was
        // really booked whatever the client believes.
        const auto booked = [&] {
            int count = 0;
            for (const DevReservation &reservation : rig.server.store().reservations())
                count += reservation.startUtcMs == slot.fromDate().toMSecsSinceEpoch() && reservation.status != kCancelled
                             ? 1
                             : 0;
            return count;
        };
        // Counts requests as they reach the server, answered or not; a held or dropped one counts
        // too.
        const auto sent = [&] { return int(rig.server.requestsTo(kRequestPath).size()); };
        const auto onSentPage = [&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeSentView); };
        if (fault.startsWith(QLatin1String("delay")))
            rig.server.faults().delay(kRequestPath, 3'600'000); // done at once, answered long after the time-out
        else if (fault.startsWith(QLatin1String("hold")))
            rig.server.faults().hold(kRequestPath);
        else if (fault == QLatin1String("drop"))
            rig.server.faults().drop(kRequestPath);
        else
            rig.server.faults().status(kRequestPath, 500);
        // The delay was already set above, because this text also starts with "delay". This row
        // therefore has two faults: the request is booked but unanswered, and the portal cannot be
        // read to find it.
        if (fault == QLatin1String("delay, portal 500"))
            rig.server.faults().status("/api/app/public-booking/patient-portal", 500);

        // Keeps a handle on the running request, through which its end and its error are read
        // later.
        auto first = testing_support::start(vm.requestAppointment());
        // The request has to be with the server before the clock is moved, so that it is the wait
        // for its answer that runs out.
        QVERIFY(spinUntil([&] { return sent() == 1; }));
        // The client waits for the answer until it gives up; a 500 or a cut
        // connection answers at once, before any virtual time passes.
        if (fault.startsWith(QLatin1String("delay")) || fault.startsWith(QLatin1String("hold")))
            rig.time.advance(61'000);
        const bool found = fault == QLatin1String("delay");
        // Where the booking is found, the request stays open under the sent page, so the page is
        // awaited and not the end. In the other rows the request ends by itself with an error
        // text.
        QVERIFY(spinUntil([&] { return found ? onSentPage() : first->done; }));
        // Only the two delay rows have booked anything by now; a held, dropped or refused request
        // leaves the store at 0.
        QCOMPARE(booked(), fault.startsWith(QLatin1String("delay")) ? 1 : 0);
        if (found) {
            // Found among the patient's appointments: taken as sent.
            QVERIFY(!vm.submitError());
            QVERIFY(!vm.solicitudIncierta());
            QCOMPARE(sent(), 1);
            rig.navigation->back(); // off the sent page
            QVERIFY(spinUntil([&] { return first->done; }));
            return;
        }
        QVERIFY(!first->error);
        QVERIFY(!vm.busy(IntakeScheduleViewModel::submitKey()));
        if (toldUnknown) {
            // A cut connection and a time-out are told apart in the text, as the patient is given
            // the cause.
            const QString cause = fault == QLatin1String("drop")
                                      ? QStringLiteral("se cortó la conexión antes de que el servidor respondiera")
                                      : QStringLiteral("el servidor no respondió a tiempo");
            QCOMPARE(vm.submitError(), std::optional<QString>(IntakeScheduleViewModel::errorSinRespuesta(cause)));
            QVERIFY(vm.solicitudIncierta());
        } else {
            QVERIFY(vm.submitError().has_value());
            // A refusal at once is a known outcome, so its text must not say that the result is
            // unknown.
            QVERIFY(!vm.submitError()->contains(QStringLiteral("No sabemos")));
            QVERIFY(!vm.solicitudIncierta());
        }
        QCOMPARE(vm.selectedSlot(), std::optional(slot));
        QVERIFY(!onSentPage());

        // Asked again, as the page suggests: one request with the therapist.
        auto again = testing_support::start(vm.requestAppointment());
        QVERIFY(spinUntil(onSentPage));
        QVERIFY(!vm.submitError());
        QVERIFY(!vm.solicitudIncierta());
        QCOMPARE(booked(), 1);
        // When the booking exists and the portal can be read again, the second try finds it and
        // sends nothing: the count stays at 1. In the other rows nothing was booked, so the first
        // request and one retry make 2.
        QCOMPARE(sent(), fault == QLatin1String("delay, portal 500") ? 1 : 2);
        rig.navigation->back();
        QVERIFY(spinUntil([&] { return again->done; }));
    }

    void summariesFollowTheZoneTheDeviceShows()
    {
        IntakeRig rig;
        rig.deviceZone.setZone("America/Mexico_City"); // UTC-6 in December: 3 hours behind Montevideo
        rig.openLuciasIntake();
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        QVERIFY(vm.deviceZoneDiffers());
        const models::TimeSlotDto slot = vm.daySlots().first();
        int redraws = 0;
        // Counts the changes the view model announces, to tell later whether a new preference
        // makes it redraw.
        connect(&vm, &core::BaseViewModel::changed, this, [&] { ++redraws; });
        vm.selectSlot(slot);
        const QDateTime clinic = slot.fromDate().toTimeZone(QTimeZone("America/Montevideo"));
        const QDateTime device = slot.fromDate().toTimeZone(QTimeZone("America/Mexico_City"));
        const QString clinicDay = date_labels::shortDate(clinic.date());
        const QString deviceDay = date_labels::shortDate(device.date());
        // Until the preference changes, the short summary is in the therapist's zone. A slot at
        // 13:00 UTC would read 10:00 here, and 07:00 once the device's zone is preferred.
        QCOMPARE(*vm.requestSummary(), clinicDay + " · " + hhmmIn(slot.fromDate(), "America/Montevideo"));
        // The offset is written with U+2212, the true minus sign. A keyboard hyphen looks much the
        // same but would fail the compare.
        const QString therapistLine = clinicDay + " · " + hhmmIn(slot.fromDate(), "America/Montevideo") + " a "
                                      + hhmmIn(slot.toDate(), "America/Montevideo") + " (Hora del terapeuta · UTC\u22123)";
        const QString localLine = deviceDay + " · " + hhmmIn(slot.fromDate(), "America/Mexico_City") + " a "
                                  + hhmmIn(slot.toDate(), "America/Mexico_City") + " (Tu hora local · UTC\u22126)";
        QCOMPARE(*vm.requestSummaryTherapist(), therapistLine);
        QCOMPARE(*vm.requestSummaryLocal(), localLine);

        // Lets the changes announced for the chosen slot arrive before the counter goes back to 0,
        // so that the next one counted comes from the preference.
        QTest::qWait(20);
        redraws = 0;
        // Set outside the view model, which has to notice the change itself and announce it.
        ClinicTime::preferDeviceLocal().setValue(true);
        QVERIFY(spinUntil([&] { return redraws > 0; }));
        QCOMPARE(*vm.requestSummary(), deviceDay + " · " + hhmmIn(slot.fromDate(), "America/Mexico_City"));
        // The two long lines name their zone, so they stay the same; only the short summary
        // switches.
        QCOMPARE(*vm.requestSummaryTherapist(), therapistLine);
        QCOMPARE(*vm.requestSummaryLocal(), localLine);
        QCOMPARE(IntakeScheduleViewModel::shownTime(slot.fromDate()), hhmmIn(slot.fromDate(), "America/Mexico_City"));
    }

    void changingTherapistReturnsToTheWelcomeInTheIntakeOnly()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        NavigatorStateExtension navigator(*rig.navigation);
        core::spawn(untilClosed(navigator.navigateToIntakeWelcomeView()), "test.welcome");
        core::spawn(untilClosed(navigator.navigateToIntakeFormView(false)), "test.form");
        core::spawn(untilClosed(navigator.navigateToIntakeScheduleView()), "test.schedule");
        // Compared without a wait: each spawned navigation has put its page on the stack by the
        // time spawn returns. The three stand on the one page that was there before.
        QCOMPARE(rig.navigation->pageStack().size(), 4);
        // With another session being booked there is no welcome to return to, so changeTherapist()
        // must leave the page as it is.
        rig.flow->bookingAnother = true;
        IntakeScheduleViewModel vm;
        vm.changeTherapist(); // not in the intake: nothing
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::intakeScheduleView));
        vm.changeModality(); // back to the form
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::intakeFormView));
        // changeModality() has closed the slot page, so it is opened again to give the next call
        // the same starting point.
        core::spawn(untilClosed(navigator.navigateToIntakeScheduleView()), "test.schedule");
        rig.flow->bookingAnother = false;
        // The same call, now in the intake, goes past the form just below and ends on the welcome.
        vm.changeTherapist();
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::intakeWelcomeView));
    }

    void withoutASlugNothingIsAskedOrSent()
    {
        IntakeRig rig;
        // This patient has no therapist, so the flow has no slug to ask with.
        rig.signIn(devdemo::unassignedPatientEmail);
        IntakeScheduleViewModel vm;
        runSync(vm.load());
        settle(vm);
        QVERIFY(rig.server.requestsTo(kMonthPath).isEmpty());
        QVERIFY(rig.server.requestsTo(kSlotsPath).isEmpty());
        QVERIFY(vm.freeDays().isEmpty() && vm.daySlots().isEmpty());
        // Without a therapist a general word takes the place of the name, and the initials are
        // made from it.
        QCOMPARE(vm.therapistName(), QStringLiteral("Terapeuta"));
        QCOMPARE(vm.therapistInitials(), QStringLiteral("T"));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(rig.time.nowUtcMs(), Qt::UTC);
        // The list of slots is empty, so one is made by hand with status 0, the status of a free
        // slot. With a slot chosen, the missing slug is what has to stop the request.
        vm.selectSlot(models::TimeSlotDto({now, now, 0, {}}));
        runSync(vm.requestAppointment());
        QVERIFY(rig.server.requestsTo(kRequestPath).isEmpty());
    }
};

QTEST_MAIN(TestIntakeScheduleViewModel)
#include "test_intake_schedule_view_model.moc"
