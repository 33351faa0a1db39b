#include "core/app_lifecycle.h"
#include "dev_reply.h"
#include "models/account/mp_link_status.h"
#include "support/account_rig.h"
#include "support/test_browser.h"
#include "ui/views/account/mercado_pago/mercado_pago_view_model.h"

#include <QTest>

using namespace testing_support;
using Json = nlohmann::ordered_json;

namespace {

// GET reads the link and DELETE removes it on this same path, and a fault is set by path alone. A
// 500 placed here therefore hits whichever of the two comes next, which decides when a test may
// set it.
const QByteArray kLink = "/api/mp/link";
const QByteArray kStart = "/api/mp/link/start";
const QByteArray kMode = "/api/mp/link/collection-mode";
const QByteArray kStaffMe = "/api/app/staff/me";

// Sets the demo therapist's link on the stand-in, as its test control does.
void setLink(AccountRig &rig, const Json &state)
{
    const QString professionalId = QString::fromLatin1(devdemo::professionalId);
    // The given keys are merged over the stored record, so a key left out keeps its earlier value.
    // After {"canChangeCollectionMode": true}, setting only isLinked and status leaves the
    // permission on; theCollectionSwitch relies on this.
    Json link = rig.server().store().mpLink(professionalId);
    for (auto it = state.begin(); it != state.end(); ++it)
        link[it.key()] = it.value();
    rig.server().store().setMpLink(professionalId, link);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The two names must stay in step, or the test loses its rows and QFETCH finds no
// data.
class TestMercadoPagoViewModel : public QObject
{
    Q_OBJECT

private slots:
    void linkRecordReading()
    {
        const auto read = [](const char *text) { return models::MpLinkStatus::fromJson(Json::parse(text)); };
        // The expiry has no zone suffix here and must still be read as a date.
        const models::MpLinkStatus active = read(
            R"({"isLinked": true, "status": "Active", "mpUserId": "MP-1", "accessExpiresAt": "2026-03-05T12:00:00",
                "isBusinessAccount": "yes", "canChangeCollectionMode": true, "collectionMode": "business"})");
        QVERIFY(active.isLinked());
        QCOMPARE(active.statusLabel(), QStringLiteral("Activa"));
        QVERIFY(active.accessExpiresAt());
        QVERIFY(!active.isBusinessAccount()); // only the JSON true counts
        QVERIFY(active.canChangeCollectionMode());
        // A date that cannot be read counts as no date and does not fail the whole record, unlike
        // the wrong JSON types below.
        QVERIFY(!read(R"({"accessExpiresAt": "mañana"})").accessExpiresAt());
        // An unknown status gets the same label as an account with no link, so a new server status
        // would show as "Sin vincular" until it is given its own label.
        QCOMPARE(read(R"({"status": "Whatever"})").statusLabel(), QStringLiteral("Sin vincular"));
        QCOMPARE(read(R"({"status": "ExpiringSoon"})").statusLabel(), QStringLiteral("Por vencer"));
        QCOMPARE(read(R"({"status": "Revoked"})").statusLabel(), QStringLiteral("Revocada"));
        QCOMPARE(read(R"({"status": "Error"})").statusLabel(), QStringLiteral("Error"));
        // A number where text is expected throws instead of being converted. This is stricter than
        // isBusinessAccount, where a wrong type simply reads as false.
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, read(R"({"collectionMode": 2})"));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, read(R"({"mpUserId": 15})"));
        // An empty object equals a default record, which is why other tests can compare with
        // MpLinkStatus() to mean that nothing was loaded.
        QCOMPARE(read("{}"), models::MpLinkStatus());
    }

    // Being able to disconnect does not follow from isLinked alone: the revoked row is not linked
    // yet may disconnect, and the business account row is linked yet may not. An empty warning
    // means that none is shown.
    void statesFromTheServer_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("disconnect");
        QTest::addColumn<QString>("warning");
        QTest::newRow("none") << QByteArray("{}") << "Sin vincular" << false << QString();
        QTest::newRow("active") << QByteArray(R"({"isLinked": true, "status": "Active", "mpUserId": "MP-9"})")
                                << "Activa" << true << QString();
        QTest::newRow("revoked") << QByteArray(R"({"isLinked": false, "status": "Revoked"})") << "Revocada" << true
                                 << "La conexión se perdió. Volvé a conectar para no perder cobros.";
        QTest::newRow("expiring") << QByteArray(R"({"isLinked": true, "status": "ExpiringSoon"})") << "Por vencer"
                                  << true
                                  << "La conexión está por vencer. Se renueva sola; si falla, volvé a conectar.";
        QTest::newRow("business account on")
            << QByteArray(R"({"isLinked": true, "status": "Active", "isBusinessAccount": true})") << "Activa" << false
            << QString();
    }
    void statesFromTheServer()
    {
        QFETCH(QByteArray, state);
        AccountRig rig;
        setLink(rig, Json::parse(state.toStdString()));
        // The view model is given a pointer to this object. Locals are destroyed in reverse order,
        // so declaring it first keeps it alive for as long as the view model.
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        QVERIFY(!vm.errorText());
        // QTEST compares with the column of that name in the current row. The name is a plain
        // string, so renaming a column breaks this only at run time.
        QTEST(vm.link().statusLabel(), "label");
        QTEST(vm.canDisconnect(), "disconnect");
        QTEST(vm.warning().value_or(QString()), "warning");
    }

    void theExpiryDateIsTheClinicsDay()
    {
        AccountRig rig;
        setLink(rig, Json{{"isLinked", true}, {"status", "Active"}, {"accessExpiresAt", "2026-03-05T12:00:00Z"}});
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        // The label is day/month/year: noon UTC on 2026-03-05 is still 5 March in a zone such as
        // UTC-3, giving 05/03/2026.
        QCOMPARE(vm.vencimientoLabel().value_or(QString()), QStringLiteral("Vence el 05/03/2026"));
    }

    void withoutAProfessionalNothingIsAsked()
    {
        AccountRig rig;
        // The answer is a valid profile with a slug but no id, so there is no professional to ask
        // about. The load must then end without requesting the link, and connecting must fail
        // before the start request or the browser.
        rig.faults().answerNext(kStaffMe, DevReply::json(Json{{"slug", "x"}}));
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        QCOMPARE(vm.link(), models::MpLinkStatus());
        QCOMPARE(rig.count("GET", kLink), 0);
        runSync(vm.connect());
        QCOMPARE(vm.errorText().value_or(QString()), QStringLiteral("No se pudo iniciar la vinculación."));
        QCOMPARE(rig.count("POST", kStart), 0);
        QVERIFY(rig.app.launcher->opened.isEmpty());
    }

    // Linking on the stand-in: the authorization page links the account when
    // the browser opens it; coming back reloads once.
    void linkingReloadsOnceOnReturn()
    {
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        QCOMPARE(vm.link().statusLabel(), QStringLiteral("Sin vincular"));
        TestBrowser browser;
        rig.app.launcher->onOpen = [&browser](const QUrl &url) { browser.get(url); };
        runSync(vm.connect());
        QVERIFY(!vm.errorText());
        QVERIFY(vm.waitingForReturn());
        QCOMPARE(rig.app.launcher->opened.size(), 1);
        QVERIFY(rig.app.launcher->opened.first().path().endsWith(QStringLiteral("/dev/mp/authorize")));
        // Counted after connecting and before the return, so the check at the end sees only the
        // loads caused by resuming.
        const int loads = rig.count("GET", kLink);
        lifecycle.setState(core::AppLifecycleState::Hidden);
        lifecycle.setState(core::AppLifecycleState::Resumed);
        QVERIFY(spinUntil([&] { return vm.link().isLinked(); }));
        QCOMPARE(vm.link().statusLabel(), QStringLiteral("Activa"));
        QVERIFY(vm.vencimientoLabel());
        // A second return, this time through Inactive. The first one used up the pending return,
        // so the count must stay at loads + 1.
        lifecycle.setState(core::AppLifecycleState::Inactive);
        lifecycle.setState(core::AppLifecycleState::Resumed);
        // An absent request gives no condition to wait for, so the event loop runs for a short
        // real time to let an unwanted reload show itself.
        QTest::qWait(50);
        QCOMPARE(rig.count("GET", kLink), loads + 1);
        // The authorization page works once.
        QVERIFY(browser.get(rig.app.launcher->opened.first()).body.contains("Enlace vencido"));
    }

    void startFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("launcherAnswer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("opened");
        QTest::newRow("refused by the browser") << QByteArray() << 200 << false
                                                << "No se pudo abrir Mercado Pago." << 1;
        QTest::newRow("no address") << QByteArray(R"({"authorizationUrl": "  "})") << 200 << true
                                    << "No se pudo iniciar la vinculación." << 0;
        QTest::newRow("not a web address") << QByteArray("{\"authorizationUrl\": \"file:///C:/Windows/notepad.exe\"}")
                                           << 200 << true << "No se pudo iniciar la vinculación." << 0;
        QTest::newRow("http elsewhere") << QByteArray("{\"authorizationUrl\": \"http://auth.example.com/x\"}") << 200
                                        << true << "No se pudo iniciar la vinculación." << 0;
        QTest::newRow("server error") << QByteArray() << 500 << true << "No se pudo iniciar la vinculación." << 0;
    }
    void startFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, launcherAnswer);
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        rig.app.launcher->answer = launcherAnswer;
        if (status != 200)
            rig.faults().status(kStart, status);
        else if (!reply.isEmpty())
            rig.faults().answerNext(kStart, DevReply::json(Json::parse(reply.toStdString())));
        runSync(vm.connect());
        QTEST(vm.errorText().value_or(QString()), "error");
        QTEST(int(rig.app.launcher->opened.size()), "opened");
        // Holds for the refused browser as well, although the start request had succeeded: waiting
        // begins only once the page was really opened.
        QVERIFY(!vm.waitingForReturn());
        QVERIFY(!vm.isBusy());
        // No pending return: resuming reloads nothing.
        const int loads = rig.count("GET", kLink);
        // The same steps that trigger a reload after a successful connect, here expected to add no
        // GET.
        lifecycle.setState(core::AppLifecycleState::Hidden);
        lifecycle.setState(core::AppLifecycleState::Resumed);
        QTest::qWait(50);
        QCOMPARE(rig.count("GET", kLink), loads);
    }

    // The first row is refused because the business account is on and needs no fault; the second
    // gets a 500 from the server. The user must be told which it was, since only the first can be
    // solved by turning the collection off.
    void disconnectTexts_data()
    {
        QTest::addColumn<bool>("business");
        QTest::addColumn<QString>("error");
        QTest::newRow("business account on")
            << true << "Desactivá el cobro en la cuenta del consultorio antes de desconectar.";
        QTest::newRow("plain failure") << false << "No se pudo desconectar la cuenta.";
    }
    void disconnectTexts()
    {
        QFETCH(bool, business);
        AccountRig rig;
        setLink(rig, Json{{"isLinked", true}, {"status", "Active"}, {"isBusinessAccount", business},
                          {"canChangeCollectionMode", true}});
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        // Set after the load because the load reads the same path and would otherwise take the 500
        // itself.
        if (!business)
            rig.faults().status(kLink, 500);
        // Started without waiting for its end: disconnecting stops at a confirmation, which the
        // test answers on the next line.
        auto done = start(vm.disconnect());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return done->done; }));
        QTEST(vm.errorText().value_or(QString()), "error");
        QVERIFY(vm.link().isLinked());
    }

    void disconnectingUnlinksAndCancellingChangesNothing()
    {
        AccountRig rig;
        setLink(rig, Json{{"isLinked", true}, {"status", "Active"}, {"mpUserId", "MP-1"}});
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        auto cancelled = start(vm.disconnect());
        QVERIFY(rig.answer(false));
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        // Cancelling must send no request at all, not merely leave the account linked.
        QCOMPARE(rig.count("DELETE", kLink), 0);
        QVERIFY(vm.link().isLinked());
        auto confirmed = start(vm.disconnect());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return confirmed->done; }));
        QCOMPARE(rig.count("DELETE", kLink), 1);
        QVERIFY(!vm.link().isLinked());
        QCOMPARE(vm.link().statusLabel(), QStringLiteral("Sin vincular"));
    }

    void theCollectionSwitch()
    {
        AccountRig rig;
        // The permission is on, so the refusal below can come only from the missing link.
        setLink(rig, Json{{"isLinked", false}, {"canChangeCollectionMode", true}});
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        // Switching on without a linked account is refused before any request.
        runSync(vm.setBusinessAccount(true));
        QCOMPARE(vm.errorText().value_or(QString()),
                 QStringLiteral("Conectá tu cuenta de Mercado Pago antes de cobrar los turnos de todos los "
                                "profesionales en ella."));
        QCOMPARE(rig.count("PUT", kMode), 0);

        // The permission set above survives the merge, so this link may change the mode.
        setLink(rig, Json{{"isLinked", true}, {"status", "Active"}});
        runSync(vm.load());
        runSync(vm.setBusinessAccount(true));
        QVERIFY(!vm.errorText());
        QVERIFY(vm.link().isBusinessAccount());
        QVERIFY(!vm.canDisconnect());
        rig.faults().status(kMode, 500);
        runSync(vm.setBusinessAccount(false));
        QCOMPARE(vm.errorText().value_or(QString()),
                 QStringLiteral("No se pudo desactivar el cobro en la cuenta del consultorio."));
        // A failed switch keeps the last value known from the server: the business account stays
        // on although turning it off was asked.
        QVERIFY(vm.link().isBusinessAccount());

        // A link that may not change the mode: nothing happens at all.
        setLink(rig, Json{{"canChangeCollectionMode", false}});
        // The view model judges the permission by the link it last loaded, so the new value counts
        // only after this load.
        runSync(vm.load());
        const int puts = rig.count("PUT", kMode);
        runSync(vm.setBusinessAccount(false));
        QCOMPARE(rig.count("PUT", kMode), puts);
    }

    // "Desconectar" and the collection switch with the answer delayed past
    // the client's time-out (done on the server) or the connection closed
    // once the request was read (not done): the link is read again and the
    // page says what is true, or that it is not known when the read fails too.
    void aChangeWithNoAnswerSaysWhatIsTrue_data()
    {
        // "road" picks the action and "fault" what happens to its request; "readable" tells
        // whether the link can be read afterwards. "linked" and "business" are what the view model
        // must hold at the end, which need not be the server's state.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("business");
        const QString late = QStringLiteral("el servidor no respondió a tiempo");
        const QString cut = QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
        const QString lookAgain = QStringLiteral("Volvé a abrir esta pantalla para ver cómo quedó.");
        QTest::newRow("disconnect done") << "desconectar" << "delay" << true << QString() << false << false;
        QTest::newRow("disconnect not done")
            << "desconectar" << "drop" << true
            << QStringLiteral("El pedido de desconectar quedó sin respuesta (%1) y la cuenta sigue conectada. Intentá de "
                              "nuevo.")
                   .arg(cut)
            << true << false;
        // The server did disconnect, but the view model cannot learn it, so it keeps the link it
        // last read: linked stays true and the text admits the doubt.
        QTest::newRow("disconnect, link unreadable")
            << "desconectar" << "delay" << false
            << QStringLiteral("No sabemos si se desconectó la cuenta: %1. %2").arg(late, lookAgain) << true << false;
        QTest::newRow("business account on, done") << "cobro" << "delay" << true << QString() << true << true;
        QTest::newRow("business account on, not done")
            << "cobro" << "drop" << true
            << QStringLiteral("El pedido quedó sin respuesta (%1) y el cobro en la cuenta del consultorio sigue "
                              "desactivado. Intentá de nuevo.")
                   .arg(cut)
            << true << false;
        // Here too the server made the change, yet business stays false because the new value
        // could not be read.
        QTest::newRow("business account on, link unreadable")
            << "cobro" << "delay" << false
            << QStringLiteral("No sabemos si se activó el cobro en la cuenta del consultorio: %1. %2").arg(late, lookAgain)
            << true << false;
    }
    void aChangeWithNoAnswerSaysWhatIsTrue()
    {
        QFETCH(QString, road);
        QFETCH(QString, fault);
        QFETCH(bool, readable);
        AccountRig rig;
        setLink(rig, Json{{"isLinked", true}, {"status", "Active"}, {"canChangeCollectionMode", true}});
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        const bool disconnecting = road == QLatin1String("desconectar");
        const QByteArray path = disconnecting ? kLink : kMode;
        const QByteArray method = disconnecting ? "DELETE" : "PUT";
        if (fault == QLatin1String("delay"))
            rig.faults().delay(path, 3'600'000); // done at once, answered long after the time-out
        else
            rig.faults().drop(path);
        auto done = start(disconnecting ? vm.disconnect() : vm.setBusinessAccount(true));
        // Only disconnecting asks for confirmation; the collection switch sends its request
        // straight away.
        if (disconnecting)
            QVERIFY(rig.answer(true));
        // The change must have reached the server before the next fault is set. For "desconectar"
        // both use the same path, so an earlier 500 would answer the DELETE itself and no time-out
        // would happen.
        QVERIFY(spinUntil([&] { return rig.count(method, path) == 1; }));
        if (!readable)
            rig.faults().status(kLink, 500);
        // Moves the virtual clock one second at a time, up to 70 seconds, so the client's time-out
        // has to fall within that span. The short real wait in each step lets network events and
        // the follow-up read run between jumps. A dropped connection can end the loop early
        // through done.
        for (int i = 0; i < 70 && !done->done; ++i) {
            QTest::qWait(1);
            rig.time().advance(1000);
        }
        QVERIFY(spinUntil([&] { return done->done; }));
        QTEST(vm.errorText().value_or(QString()), "error");
        QTEST(vm.link().isLinked(), "linked");
        QTEST(vm.link().isBusinessAccount(), "business");
        QVERIFY(!vm.isBusy());
        // The change is sent once only: after a missing answer the view model reads the link and
        // does not repeat the request.
        QCOMPARE(rig.count(method, path), 1);
    }

    void aFailedLoadKeepsTheState()
    {
        AccountRig rig;
        setLink(rig, Json{{"isLinked", true}, {"status", "Active"}});
        core::AppLifecycle lifecycle;
        MercadoPagoViewModel vm(&lifecycle);
        runSync(vm.load());
        // Set between the two loads, so there is a known state to keep. The failed load must
        // report its error and leave the link as it was, not reset it to an empty record.
        rig.faults().status(kLink, 500);
        runSync(vm.load());
        QCOMPARE(vm.errorText().value_or(QString()), QStringLiteral("No se pudo cargar Mercado Pago."));
        QVERIFY(vm.link().isLinked());
    }
};

// Supplies main(). The class with Q_OBJECT is defined in a .cpp, so its moc output has to be
// included below, after the class definition, or the program does not link.
QTEST_MAIN(TestMercadoPagoViewModel)
#include "test_mercado_pago_view_model.moc"
