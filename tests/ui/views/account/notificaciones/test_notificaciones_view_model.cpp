/*
 * Checks how NotificacionesViewModel loads, edits and saves the notification preferences through
 * NotificationPreferencesService. A toggle changes the shown value at once, then a PUT carries the
 * whole record, and saves wait for one another; on failure the screen goes back to what the server
 * last confirmed. The tests hold, delay or drop answers on the one path used for both reading and
 * saving, and compare the switches, the message and the number of PUTs. A load must succeed before
 * any edit, so most slots run load() before they set a fault.
 */
#include "core/http_failure.h"
#include "dev_reply.h"
#include "services/account/notification_preferences_service.h"
#include "support/account_rig.h"
#include "ui/views/account/notificaciones/notificaciones_view_model.h"

#include <QTest>

using namespace testing_support;
using C = StaffNotificationCategory;
using Json = nlohmann::ordered_json;

namespace {

// Reads and saves share this path, so a fault set on it hits whichever request comes next; that is
// why the order of load(), faults and toggles matters in the tests below.
const QByteArray kPath = "/api/app/notification-preferences";

// The base class is built first, so the locator is ready when the constructor puts a new
// preferences service in place. The pointer is kept to let tests look at the draft and the
// confirmed record behind the view model.
struct PreferencesRig : AccountRig {
    PreferencesRig()
    {
        core::locator().replace<NotificationPreferencesService>(
            service = new NotificationPreferencesService(core::locator().get<ApiService>()));
    }
    // Filters by method because the GETs of load() and of later re-reads arrive on the same path
    // and would spoil the count.
    QList<DevRequest> puts()
    {
        QList<DevRequest> found;
        for (const DevRequest &request : server().requestsTo(kPath))
            if (request.method == "PUT")
                found << request;
        return found;
    }
    NotificationPreferencesService *service = nullptr;
};

} // namespace

// The class has no fields; each slot builds its own rig and view model and loads them itself.
class TestNotificacionesViewModel : public QObject
{
    Q_OBJECT

private slots:
    void dndStatus_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("status");
        // The switch goes before the mode: with mode 1 stored but dndEnabled false, the status is
        // "Desactivado" and not the custom schedule.
        QTest::newRow("off") << QByteArray(R"({"dndEnabled": false, "dndMode": 1})") << "Desactivado";
        QTest::newRow("custom") << QByteArray(R"({"dndEnabled": true, "dndMode": 1})") << "Horario personalizado";
        QTest::newRow("working hours") << QByteArray(R"({"dndEnabled": true, "dndMode": 0})")
                                       << "Según tu horario de atención";
    }
    void dndStatus()
    {
        QFETCH(QByteArray, stored);
        PreferencesRig rig;
        rig.faults().answerNext(kPath, DevReply::json(Json::parse(stored.toStdString())));
        NotificacionesViewModel vm;
        runSync(vm.load());
        QTEST(vm.dndStatus(), "status");
    }

    // Until the therapist's preferences came from the server nothing can be
    // changed, so the starting values are never sent over them.
    void nothingChangesBeforeAFirstLoad()
    {
        PreferencesRig rig;
        rig.faults().status(kPath, 500);
        NotificacionesViewModel vm;
        runSync(vm.load());
        QVERIFY(vm.loadFailed());
        QVERIFY(!vm.canEdit());
        QVERIFY(!vm.enabled(C::productNews)); // the starting value
        // Both ways of changing something are tried while canEdit() is false. The toggle must
        // neither send nor alter the switch, and openDnd() must leave no draft behind.
        runSync(vm.toggle(C::newReservations, false));
        vm.openDnd();
        QVERIFY(rig.puts().isEmpty());
        QVERIFY(!rig.service->draft());
        QVERIFY(vm.enabled(C::newReservations));
        // Retrying loads them; product news comes on when nothing is disabled.
        rig.faults().answerNext(kPath, DevReply::json(Json::object()));
        runSync(vm.load());
        QVERIFY(!vm.loadFailed());
        QVERIFY(vm.canEdit());
        QVERIFY(vm.enabled(C::productNews));
    }

    void aToggleShowsAtOnceAndSavesTheWholeRecord()
    {
        PreferencesRig rig;
        NotificacionesViewModel vm;
        runSync(vm.load());
        // Product news is already off, so the save below can show that an earlier choice is sent
        // again and not lost.
        QVERIFY(!vm.enabled(C::productNews)); // the seed
        // With the answer held back, the next check can only pass if the switch moves before the
        // server replies.
        rig.faults().hold(kPath);
        auto toggle = start(vm.toggle(C::cancellations, false));
        QVERIFY(!vm.enabled(C::cancellations));
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return toggle->done; }));
        const QList<DevRequest> puts = rig.puts();
        QCOMPARE(puts.size(), 1);
        // The list sent has two entries, the one disabled before and the one just switched off.
        // The comparison depends on their order.
        QVERIFY(puts[0].json->value("disabledCategories", Json::array()) == Json::array({256, 2}));
        QVERIFY(puts[0].json->value("dndEnabled", false)); // the rest of the record travels along
        QVERIFY(!vm.errorMessage());
    }

    // Two quick toggles, the first refused: the screen shows what the server
    // confirmed, the queued second is never sent, and the message stays.
    void aFailedToggleShowsTheConfirmedRecordAndDropsTheQueue()
    {
        PreferencesRig rig;
        NotificacionesViewModel vm;
        runSync(vm.load());
        rig.faults().hold(kPath);
        auto first = start(vm.toggle(C::noteReady, false));
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
        // Made while the first save is still unanswered: it shows at once but waits its turn, so
        // only one request has reached the server.
        auto second = start(vm.toggle(C::planUsage, false));
        QVERIFY(!vm.enabled(C::noteReady));
        QVERIFY(!vm.enabled(C::planUsage));
        rig.server().answerHeld(DevReply::error(500, QStringLiteral("caído")));
        // The queued toggle also has to finish when it is dropped, or its caller would wait
        // forever.
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        QVERIFY(vm.enabled(C::noteReady));
        QVERIFY(vm.enabled(C::planUsage));
        // The single PUT is the first one. The second was built on a change the server refused, so
        // both switches return to on.
        QCOMPARE(rig.puts().size(), 1);
        QCOMPARE(vm.errorMessage().value_or(QString()), QStringLiteral("No se pudo guardar. Intentá de nuevo."));

        // A later toggle saves and the message stays while the screen lives.
        runSync(vm.toggle(C::upcomingSession, false));
        QVERIFY(!vm.enabled(C::upcomingSession));
        // Checks the confirmed record as well as the screen, to tell a saved change from one that
        // is merely displayed.
        QVERIFY(!rig.service->confirmed().enabled(C::upcomingSession));
        // The refused change must not slip back in with the next save, although that one sends the
        // whole record.
        QVERIFY(vm.enabled(C::noteReady));
        QVERIFY(vm.errorMessage());
    }

    // A toggle whose answer never came (answered after the client's
    // time-out: kept; the connection closed once it was read: not kept)
    // reads the record again: the switch shows what the server has, and the
    // page says that nothing failed, that it was not kept, or that it is not
    // known when the record cannot be read either.
    void aToggleWithNoAnswerReadsTheRecord_data()
    {
        // "enabled" is what the switch shows at the end, after an attempt to turn it off: false
        // only in the row where the server kept the change and could be asked about it.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("error");
        const QString late = QStringLiteral("el servidor no respondió a tiempo");
        const QString cut = QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
        QTest::newRow("kept") << "delay" << true << false << QString();
        QTest::newRow("not kept") << "drop" << true << true
                                  << QStringLiteral("El pedido quedó sin respuesta (%1) y el cambio no se guardó. "
                                                    "Intentá de nuevo.")
                                         .arg(cut);
        // The server did keep this change, but with the record unreadable the switch returns to
        // the last confirmed value and the message admits the doubt.
        QTest::newRow("record unreadable") << "delay" << false << true
                                           << QStringLiteral("No sabemos si se guardó el cambio: %1. Volvé a abrir esta "
                                                             "pantalla para ver cómo quedó.")
                                                  .arg(late);
    }
    void aToggleWithNoAnswerReadsTheRecord()
    {
        QFETCH(QString, fault);
        QFETCH(bool, readable);
        PreferencesRig rig;
        NotificacionesViewModel vm;
        runSync(vm.load());
        QVERIFY(vm.enabled(C::noteReady));
        if (fault == QLatin1String("delay"))
            rig.faults().delay(kPath, 3'600'000);
        else
            rig.faults().drop(kPath);
        auto toggled = start(vm.toggle(C::noteReady, false));
        // The save must have arrived before the next fault is set, so that the 500 meets the
        // reading that follows and not the save itself.
        QVERIFY(spinUntil([&] { return rig.puts().size() == 1; }));
        if (!readable)
            rig.faults().status(kPath, 500);
        // Moves the rig's clock by at most 70 steps of 1000, far short of the 3,600,000 delay, so
        // the client times out first. The real wait in each step lets pending events run.
        for (int i = 0; i < 70 && !toggled->done; ++i) {
            QTest::qWait(1);
            rig.time().advance(1000);
        }
        QVERIFY(spinUntil([&] { return toggled->done; }));
        QTEST(vm.enabled(C::noteReady), "enabled");
        QTEST(vm.errorMessage().value_or(QString()), "error");
        // The outcome is found out by reading; the save is not sent a second time.
        QCOMPARE(rig.puts().size(), 1);
    }

    // A later save the server keeps is never undone by an earlier one's failure.
    void aSuccessBehindAnEarlierSuccessKeepsBoth()
    {
        PreferencesRig rig;
        NotificacionesViewModel vm;
        runSync(vm.load());
        rig.faults().hold(kPath);
        auto first = start(vm.toggle(C::noteReady, false));
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
        // Queued behind the held save. Both switches must end up off, so the first answer may not
        // bring back the older value of the second.
        auto second = start(vm.toggle(C::planUsage, false));
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        QVERIFY(!vm.enabled(C::noteReady));
        QVERIFY(!vm.enabled(C::planUsage));
        // Each toggle makes its own save; the two are not merged into one request.
        QCOMPARE(rig.puts().size(), 2);
        QVERIFY(!vm.errorMessage());
    }

    void theDoNotDisturbEntryStartsAFreshDraft()
    {
        PreferencesRig rig;
        NotificacionesViewModel vm;
        runSync(vm.load());
        // Leaves an old draft that differs from the saved record only in dndEnabled, now false.
        rig.service->updateDraft(rig.service->preferences().copyWith({.dndEnabled = false}));
        vm.openDnd();
        QVERIFY(rig.service->draft());
        // True again, as in the saved record: the entry replaced the leftover draft with a new
        // copy instead of going on with it.
        QVERIFY(rig.service->draft()->dndEnabled());
        QVERIFY(spinUntil([&] { return rig.topPath() == QStringLiteral("page:/no-molestar-view"); }));
    }
};

// The generated .moc is included after the class because Q_OBJECT stands in a .cpp file and not in
// a header.
QTEST_MAIN(TestNotificacionesViewModel)
#include "test_notificaciones_view_model.moc"
