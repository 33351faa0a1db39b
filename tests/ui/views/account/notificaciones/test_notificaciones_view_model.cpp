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

const QByteArray kPath = "/api/app/notification-preferences";

struct PreferencesRig : AccountRig {
    PreferencesRig()
    {
        core::locator().replace<NotificationPreferencesService>(
            service = new NotificationPreferencesService(core::locator().get<ApiService>()));
    }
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

class TestNotificacionesViewModel : public QObject
{
    Q_OBJECT

private slots:
    void dndStatus_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("status");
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
        QVERIFY(!vm.enabled(C::productNews)); // the seed
        rig.faults().hold(kPath);
        auto toggle = start(vm.toggle(C::cancellations, false));
        QVERIFY(!vm.enabled(C::cancellations));
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return toggle->done; }));
        const QList<DevRequest> puts = rig.puts();
        QCOMPARE(puts.size(), 1);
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
        auto second = start(vm.toggle(C::planUsage, false));
        QVERIFY(!vm.enabled(C::noteReady));
        QVERIFY(!vm.enabled(C::planUsage));
        rig.server().answerHeld(DevReply::error(500, QStringLiteral("caído")));
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        QVERIFY(vm.enabled(C::noteReady));
        QVERIFY(vm.enabled(C::planUsage));
        QCOMPARE(rig.puts().size(), 1);
        QCOMPARE(vm.errorMessage().value_or(QString()), QStringLiteral("No se pudo guardar. Intentá de nuevo."));

        // A later toggle saves and the message stays while the screen lives.
        runSync(vm.toggle(C::upcomingSession, false));
        QVERIFY(!vm.enabled(C::upcomingSession));
        QVERIFY(!rig.service->confirmed().enabled(C::upcomingSession));
        QVERIFY(vm.enabled(C::noteReady));
        QVERIFY(vm.errorMessage());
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
        auto second = start(vm.toggle(C::planUsage, false));
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        QVERIFY(!vm.enabled(C::noteReady));
        QVERIFY(!vm.enabled(C::planUsage));
        QCOMPARE(rig.puts().size(), 2);
        QVERIFY(!vm.errorMessage());
    }

    void theDoNotDisturbEntryStartsAFreshDraft()
    {
        PreferencesRig rig;
        NotificacionesViewModel vm;
        runSync(vm.load());
        rig.service->updateDraft(rig.service->preferences().copyWith({.dndEnabled = false}));
        vm.openDnd();
        QVERIFY(rig.service->draft());
        QVERIFY(rig.service->draft()->dndEnabled());
        QVERIFY(spinUntil([&] { return rig.topPath() == QStringLiteral("page:/no-molestar-view"); }));
    }
};

QTEST_MAIN(TestNotificacionesViewModel)
#include "test_notificaciones_view_model.moc"
