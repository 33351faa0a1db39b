/*
 * Exercises the booking settings model directly, without a page, against the rig's server, clock
 * and snackbar. A setter changes the model at once and then sends the whole record; the tests
 * follow what happens when that save succeeds, fails, gets no answer or is throttled, and how
 * changes made meanwhile are gathered. The rig is created before the models in each test, and a
 * model has to load before its setters send anything. The first test needs neither, since it only
 * calls static helpers.
 */
#include "support/account_rig.h"
#include "support/record_json.h"
#include "services/session/api_service.h"
#include "ui/views/account/configuraciones/configuraciones_view_model.h"

#include <QTest>

using namespace testing_support;
using VM = ConfiguracionesViewModel;

namespace {

const QByteArray kPath = "/api/app/staff/booking-settings";

// Keeps the saves in order of arrival and leaves out the loads, which use the same path. Saves
// answered with an error or throttled are included, because the request was still received.
QList<core::Json> putBodies(AccountRig &rig)
{
    QList<core::Json> bodies;
    for (const DevRequest &request : rig.server().requestsTo(kPath))
        if (request.method == "PUT")
            bodies << jsonOf(request.body);
    return bodies;
}

} // namespace

class TestConfiguracionesViewModel : public QObject
{
    Q_OBJECT

private slots:
    void labelsAndOptions()
    {
        QCOMPARE(VM::hoursLabel(0), QStringLiteral("Sin aviso"));
        QCOMPARE(VM::hoursLabel(12), QStringLiteral("12 h"));
        QCOMPARE(VM::daysLabel(90), QStringLiteral("90 días"));
        // 0 means no reminder here but no notice in hoursLabel(), hence two functions for the same
        // numbers.
        QCOMPARE(VM::whatsAppOptionLabel(0), QStringLiteral("Sin recordatorio"));
        QCOMPARE(VM::whatsAppOptionLabel(24), QStringLiteral("24 h"));
        // A stored value that is already in the list must not appear twice.
        QCOMPARE(VM::optionsWith({7, 14, 30, 60, 90}, 30), (QList<int>{7, 14, 30, 60, 90}));
        // A stored value missing from the list is inserted in numeric order: 45 goes between 30
        // and 60.
        QCOMPARE(VM::optionsWith({7, 14, 30, 60, 90}, 45), (QList<int>{7, 14, 30, 45, 60, 90}));
        QCOMPARE(VM::optionsWith({0, 2, 12, 24, 48}, 6), (QList<int>{0, 2, 6, 12, 24, 48}));
        // A value above the last option goes to the end.
        QCOMPARE(VM::optionsWith({2, 24, 48}, 100), (QList<int>{2, 24, 48, 100}));
    }

    void loadsTheServersRecordAndOffersItsValues()
    {
        AccountRig rig;
        // 45, 6 and 6 lie outside the usual choices, so the labels and options below must come
        // from the loaded record.
        rig.server().store().setBookingSettings(
            QString::fromLatin1(devdemo::professionalId),
            nlohmann::ordered_json{{"bookingWindowDays", 45}, {"minAdvanceHours", 6}, {"whatsAppRemindersEnabled", false},
                                   {"whatsAppReminderLeadHours", 6}, {"maxFutureReservationsPerConsumer", 5}});
        VM model;
        QVERIFY(!model.loaded());
        runSync(model.load());
        QVERIFY(model.loaded());
        QCOMPARE(model.bookingWindowLabel(), QStringLiteral("45 días"));
        QCOMPARE(model.minAdvanceLabel(), QStringLiteral("6 h"));
        // The stored lead is 6, but with reminders off the label says so instead of showing "6 h".
        QCOMPARE(model.whatsAppLeadLabel(), QStringLiteral("Sin recordatorio"));
        // The stored lead is offered even while reminders are off.
        QCOMPARE(model.whatsAppSelectOptions(), (QList<int>{0, 2, 6, 24, 48}));
        // 5 is the upper limit, so only a step down is left.
        QVERIFY(!model.canIncreaseMaxReservations());
        QVERIFY(model.canDecreaseMaxReservations());
    }

    void stepperBounds()
    {
        AccountRig rig;
        VM model;
        runSync(model.load());
        // Each case is the stored value, then the result of one step up and one step down. Values
        // are brought back into range: 7 lies above the limit of 5, so up leaves it at 7 and down
        // goes to 5, not 6; at 0 a step down stays at 0.
        const QList<std::pair<int, std::pair<int, int>>> cases = {{2, {3, 1}}, {0, {1, 0}}, {7, {7, 5}}, {4, {5, 3}}};
        for (const auto &[stored, expected] : cases) {
            rig.server().store().setBookingSettings(QString::fromLatin1(devdemo::professionalId),
                                                    nlohmann::ordered_json{{"maxFutureReservationsPerConsumer", stored}});
            // Two models, because each step saves. Both load before either one steps; loading the
            // second after the first save would start it from the changed number.
            VM fresh;
            runSync(fresh.load());
            VM up;
            runSync(up.load());
            runSync(up.increaseMaxReservations());
            QCOMPARE(up.settings().maxFutureReservationsPerConsumer(), expected.first);
            runSync(fresh.decreaseMaxReservations());
            QCOMPARE(fresh.settings().maxFutureReservationsPerConsumer(), expected.second);
        }
        // The key for loading must be free again once the load has finished.
        QVERIFY(!model.busy(VM::loadKey()));
    }

    void aChangeSendsTheWholeRecordAndKeepsTheUneditedValues()
    {
        AccountRig rig;
        VM model;
        runSync(model.load());
        const auto before = model.settings();
        runSync(model.selectWhatsAppLead(0));
        // runSync finishes each change before the next one starts, so there are two separate saves
        // to look at.
        runSync(model.selectWhatsAppLead(48));
        const QList<core::Json> bodies = putBodies(rig);
        QCOMPARE(bodies.size(), 2);
        // A change to one setting still sends all eleven keys, and a field added to the record has
        // to be added to this list.
        QCOMPARE(keysOf(bodies[0]),
                 (QStringList{"maxFutureReservationsPerConsumer", "bookingWindowDays", "minAdvanceHours",
                              "cancellationCutoffHours", "sessionPrice", "depositPercent", "requirePayment",
                              "autoApproveBookings", "whatsAppRemindersEnabled", "whatsAppReminderLeadHours",
                              "sessionDurationMinutes"}));
        // Off keeps the lead; 48 turns reminders on with 48.
        QCOMPARE(bodies[0]["whatsAppRemindersEnabled"].get<bool>(), false);
        QCOMPARE(bodies[0]["whatsAppReminderLeadHours"].get<int>(), before.whatsAppReminderLeadHours());
        QCOMPARE(bodies[1]["whatsAppRemindersEnabled"].get<bool>(), true);
        QCOMPARE(bodies[1]["whatsAppReminderLeadHours"].get<int>(), 48);
        // Values this page does not edit travel back as loaded.
        QCOMPARE(models::ProfessionalBookingSettingsDto::fromJson(bodies[1]).depositPercent(), before.depositPercent());
        QCOMPARE(bodies[1]["sessionDurationMinutes"].get<int>(), before.sessionDurationMinutes());
        // And survive a reload.
        VM reloaded;
        runSync(reloaded.load());
        // A second model has only the server's record to go by, so equality shows that the saves
        // really arrived there.
        QCOMPARE(reloaded.settings(), model.settings());
        QVERIFY(reloaded.settings().whatsAppRemindersEnabled());
    }

    void aFailedSaveRevertsAndSaysSo()
    {
        AccountRig rig;
        VM model;
        runSync(model.load());
        const auto loaded = model.settings();
        // Armed after the load, so that the error answers the save.
        rig.faults().status(kPath, 500);
        // start() returns while the save is still running, which lets the next check see the model
        // before any answer; runSync would wait for the end.
        auto saving = start(model.setPrice(loaded.sessionPrice() + 700));
        // The new value shows before the server answers.
        QCOMPARE(model.settings().sessionPrice(), loaded.sessionPrice() + 700);
        QVERIFY(spinUntil([&] { return saving->done; }));
        // The whole record is compared, so the revert must leave nothing else changed.
        QCOMPARE(model.settings(), loaded);
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("No se pudo guardar el cambio"));
    }

    // A save with no answer (answered after the client's time-out: kept;
    // the connection closed once it was read: not kept) reads the record:
    // holding what was sent, nothing failed; otherwise the record shows and
    // the page says it was not saved, or, when it cannot be read either, that
    // it is not known.
    void aSaveWithNoAnswerReadsTheRecord_data()
    {
        // For the unreadable record kept is false, because the model then goes back to the loaded
        // price although the message leaves the outcome open.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("kept") << "delay" << true << true << QString();
        QTest::newRow("not kept") << "drop" << true << false << QStringLiteral("No se pudo guardar el cambio");
        QTest::newRow("record unreadable")
            << "delay" << false << false
            << QStringLiteral("No sabemos si se guardó el cambio: el servidor no respondió a tiempo. Volvé a abrir "
                              "esta pantalla para ver cómo quedó.");
    }
    void aSaveWithNoAnswerReadsTheRecord()
    {
        QFETCH(QString, fault);
        QFETCH(bool, readable);
        QFETCH(bool, kept);
        AccountRig rig;
        VM model;
        runSync(model.load());
        const auto loaded = model.settings();
        // The delay is an hour, far more than the 70 virtual seconds the loop below can pass, so
        // the client gives up before the answer comes.
        if (fault == QLatin1String("delay"))
            rig.faults().delay(kPath, 3'600'000);
        else
            rig.faults().drop(kPath);
        auto saving = start(model.setPrice(loaded.sessionPrice() + 700));
        // Waits until the server has received the save. Arming the next error sooner could make it
        // answer the save instead of the read that follows.
        QVERIFY(spinUntil([&] { return putBodies(rig).size() == 1; }));
        if (!readable)
            rig.faults().status(kPath, 500);
        // Moves the virtual clock at most 70 steps of one second, enough for the client's
        // time-out. The short wait between steps lets pending network events run.
        for (int i = 0; i < 70 && !saving->done; ++i) {
            QTest::qWait(1);
            rig.time().advance(1000);
        }
        QVERIFY(spinUntil([&] { return saving->done; }));
        QCOMPARE(model.settings().sessionPrice(), loaded.sessionPrice() + (kept ? 700 : 0));
        // QTEST compares with the data column of that name; an empty string there means that no
        // message was shown.
        QTEST(rig.snackbar->currentMessage(), "message");
        // An unanswered save is checked by reading and not sent a second time.
        QCOMPARE(putBodies(rig).size(), 1);
    }

    void savesGoOneAtATimeEachWithTheRecordAsItStands()
    {
        AccountRig rig;
        VM model;
        runSync(model.load());
        // The delay covers three requests, so a separate save for each change would be slowed down
        // as well and show up in the count.
        rig.faults().delay(kPath, 300, 3);
        // Three changes without a wait between them: the first starts a save at once, the other
        // two find it running and queue up.
        auto first = start(model.setPrice(3100));
        auto second = start(model.setAutoApprove(true));
        auto third = start(model.setBookingWindow(14));
        QVERIFY(spinUntil([&] { return first->done && second->done && third->done && !model.saving(); }));
        const QList<core::Json> bodies = putBodies(rig);
        // The changes made while the first save ran travel together in the second.
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies[0]["sessionPrice"].get<double>(), 3100.0);
        // The first request was built before the second change was made, so it still has the old
        // value.
        QCOMPARE(bodies[0]["autoApproveBookings"].get<bool>(), false);
        // The whole record is sent again, so the second save repeats the first one's price beside
        // the new values.
        QCOMPARE(bodies[1]["sessionPrice"].get<double>(), 3100.0);
        QCOMPARE(bodies[1]["autoApproveBookings"].get<bool>(), true);
        QCOMPARE(bodies[1]["bookingWindowDays"].get<int>(), 14);
        QCOMPARE(model.settings().bookingWindowDays(), 14);
        QVERIFY(model.settings().autoApproveBookings());
    }

    void aFailureDropsTheChangesQueuedBehindIt()
    {
        AccountRig rig;
        VM model;
        runSync(model.load());
        const auto loaded = model.settings();
        // The delay keeps the first save running while the second change is queued, and the error
        // then makes it fail.
        rig.faults().delay(kPath, 300);
        rig.faults().status(kPath, 500);
        auto first = start(model.setPrice(4200));
        auto second = start(model.setAutoApprove(!loaded.autoApproveBookings()));
        QVERIFY(spinUntil([&] { return first->done && second->done && !model.saving(); }));
        // One request only: the queued change is never sent, and the next line shows that it is
        // undone together with the failed one.
        QCOMPARE(putBodies(rig).size(), 1);
        QCOMPARE(model.settings(), loaded);
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("No se pudo guardar el cambio"));
    }

    // A throttled save is sent again after the client's wait and counts as
    // saved; one throttled past every re-send fails like any other save.
    void aThrottledSave()
    {
        AccountRig rig;
        VM model;
        runSync(model.load());
        const auto loaded = model.settings();
        // The client's re-send waits run on the virtual clock: let it run in
        // small steps, with time for the stand-in's answers in between.
        const auto runUntil = [&rig](const std::function<bool()> &done) {
            for (int step = 0; step < 300; ++step) {
                if (spinUntil(done, 30))
                    return true;
                rig.time().advance(100);
            }
            return done();
        };

        rig.faults().throttle(kPath, 1);
        auto saving = start(model.setPrice(5100));
        // The first attempt has reached the server and was turned away; the client is now waiting
        // to send it again.
        QVERIFY(spinUntil([&] { return rig.count("PUT", kPath) == 1; }));
        // The wait counts as part of the save, so the next change must queue instead of starting
        // its own request.
        QVERIFY(model.saving());
        // A change made during the wait rides on the next save.
        auto queued = start(model.setAutoApprove(!loaded.autoApproveBookings()));
        QVERIFY(runUntil([&] { return saving->done && queued->done && !model.saving(); }));
        // Three requests: the throttled one, its re-send, and the save that carries the queued
        // change.
        QCOMPARE(rig.count("PUT", kPath), 3);
        QCOMPARE(putBodies(rig)[1]["sessionPrice"].get<double>(), 5100.0);
        QCOMPARE(putBodies(rig)[2]["autoApproveBookings"].get<bool>(), !loaded.autoApproveBookings());
        // A throttled save that gets through in the end must not show a message.
        QVERIFY(rig.snackbar->currentMessage().isEmpty());
        VM reloaded;
        runSync(reloaded.load());
        QCOMPARE(reloaded.settings().sessionPrice(), 5100.0);

        const auto confirmed = model.settings();
        // One more than the client's re-sends, so that the first attempt and each of its repeats
        // are all refused.
        rig.faults().throttle(kPath, ApiService::rateLimitMaxRetries + 1);
        auto refused = start(model.setPrice(6200));
        QVERIFY(runUntil([&] { return refused->done && !model.saving(); }));
        // The three requests from before, plus the first attempt and its repeats.
        QCOMPARE(rig.count("PUT", kPath), 3 + ApiService::rateLimitMaxRetries + 1);
        // Falls back to the last saved state, not to the record as first loaded, so the 5100 and
        // the changed approval stay.
        QCOMPARE(model.settings(), confirmed);
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("No se pudo guardar el cambio"));
    }

    void nothingIsSentBeforeALoadSucceeded()
    {
        AccountRig rig;
        rig.faults().status(kPath, 500);
        VM model;
        runSync(model.load());
        QVERIFY(!model.loaded());
        QVERIFY(model.loadFailed());
        // The page says so; not a snackbar besides.
        QCOMPARE(rig.snackbar->currentMessage(), QString());
        // Without a loaded record the setters send nothing. A save carries the whole record, so it
        // would overwrite the stored settings with defaults.
        runSync(model.setPrice(9999));
        runSync(model.increaseMaxReservations());
        QCOMPARE(putBodies(rig).size(), 0);
        // The model was not changed either: it still equals a default-constructed record.
        QCOMPARE(model.settings(), models::ProfessionalBookingSettingsDto());
        // "Reintentar" loads again.
        runSync(model.load());
        // A successful load also clears the failure flag, so the page can leave its error state.
        QVERIFY(model.loaded());
        QVERIFY(!model.loadFailed());
    }

    void theServerRefusesAWrongType()
    {
        AccountRig rig;
        const QString path = QString::fromLatin1(kPath);
        // The number is sent as a string. The model's setter takes an int and could not produce
        // this, so the request goes straight through the client.
        const core::Json body = jsonOf(R"({"bookingWindowDays":"30"})");
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(core::locator().get<ApiService>().client().put(path, body)));
        VM model;
        runSync(model.load());
        // The refused text must not have replaced the stored number, so a later load still reads a
        // usable value.
        QVERIFY(model.settings().bookingWindowDays() != 0);
    }
};

QTEST_MAIN(TestConfiguracionesViewModel)
#include "test_configuraciones_view_model.moc"
