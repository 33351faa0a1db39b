/*
 * Checks the credits view model without any widgets: the texts it derives from a balance record,
 * the order of overlapping loads, polling, and the trip to the purchase page. Tests declare the
 * rig, the lifecycle and then the view model, which points to the other two and so must be
 * destroyed first. Replies and faults are queued on the server before the call that should meet
 * them. runSync carries a call to its end, while start leaves it in flight so that something else
 * can happen meanwhile. Polling time moves only when a test advances the rig's clock.
 */
#include "core/app_lifecycle.h"
#include "dev_reply.h"
#include "support/account_rig.h"
#include "support/test_browser.h"
#include "time/clinic_time.h"
#include "ui/views/account/mi_suscripcion/mi_suscripcion_view_model.h"

#include <QDateTime>
#include <QTest>

using namespace testing_support;
using Json = nlohmann::ordered_json;

namespace {

// Loads and polls both read this record, so one fault or held reply can hit either, whichever asks
// first.
const QByteArray kMios = "/api/app/creditos/mios";
// Opening the plan page posts here first; the reply carries the address to open.
const QByteArray kCodigo = "/api/app/cuenta/crear-codigo-acceso-web";

// Counts loads and polls together, so expected values below include the first load.
int gets(AccountRig &rig)
{
    return rig.count("GET", kMios);
}

} // namespace

class TestMiSuscripcionViewModel : public QObject
{
    Q_OBJECT

private slots:
    // The session count is the balance times 60 divided by the session length, rounded down. An
    // empty "semanas" stands for no estimate, which is the case whenever the record has no weekly
    // pace.
    void derivedTexts_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("saldo");
        QTest::addColumn<QString>("sesiones");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("porcentaje");
        QTest::addColumn<QString>("semanas");
        QTest::addColumn<bool>("enMeses");
        // A missing session length counts as 60 minutes, unlike an explicit 0 further down. With
        // nothing charged the percentage is 0 instead of a division by zero.
        QTest::newRow("empty record") << QByteArray("{}") << "0" << "≈ 0 sesiones de 60 min" << "de 0 créditos" << 0
                                      << "" << false;
        QTest::newRow("one session") << QByteArray(R"({"saldo": 1, "minutosSesion": 60})") << "1"
                                     << "≈ 1 sesión de 60 min" << "de 0 créditos" << 0 << "" << false;
        // 2.5 credits are 150 minutes, so 3 sessions of 50; 7.5 used out of 10 is 75 percent.
        QTest::newRow("rounded down sessions")
            << QByteArray(R"({"saldo": 2.5, "minutosSesion": 50, "consumidos": 7.5, "totalCargado": 10})") << "2,5"
            << "≈ 3 sesiones de 50 min" << "de 10 créditos" << 75 << "" << false;
        // A length of 0 must give 0 sessions, not a division by zero.
        QTest::newRow("no session length") << QByteArray(R"({"saldo": 4, "minutosSesion": 0})") << "4"
                                           << "≈ 0 sesiones de 0 min" << "de 0 créditos" << 0 << "" << false;
        // 10 credits at 4 a week last 2.5 weeks, shown as 2; 40 used out of 50 is 80 percent.
        QTest::newRow("weeks at the pace")
            << QByteArray(R"({"saldo": 10, "creditosPorSemana": 4, "consumidos": 40, "totalCargado": 50})") << "10"
            << "≈ 10 sesiones de 60 min" << "de 50 créditos" << 80 << "2 semanas" << false;
        // 20 credits at 4 a week last 5 weeks, which is long enough to be told in months, and the
        // flag says so.
        QTest::newRow("months at the pace") << QByteArray(R"({"saldo": 20, "creditosPorSemana": 4})") << "20"
                                            << "≈ 20 sesiones de 60 min" << "de 0 créditos" << 0 << "1 mes" << true;
        // The balance is rounded to one decimal for display, but sessions use the full value and
        // drop the fraction: 1234.56 gives 1234, not 1235. 765.44 out of 2000 is 38.27 percent,
        // shown as 38.
        QTest::newRow("thousands") << QByteArray(R"({"saldo": 1234.56, "totalCargado": 2000, "consumidos": 765.44})")
                                   << "1.234,6" << "≈ 1234 sesiones de 60 min" << "de 2.000 créditos" << 38 << ""
                                   << false;
    }
    void derivedTexts()
    {
        QFETCH(QByteArray, record);
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        // Before any reply: the zero values.
        QCOMPARE(vm.saldoLabel(), QStringLiteral("0"));
        QCOMPARE(vm.sesionesLabel(), QStringLiteral("≈ 0 sesiones de 60 min"));
        // Queued after the checks of the zero values; constructing the view model does not load,
        // so this reply is left for the load below.
        rig.faults().answerNext(kMios, DevReply::json(Json::parse(record.toStdString())));
        runSync(vm.load());
        QTEST(vm.saldoLabel(), "saldo");
        QTEST(vm.sesionesLabel(), "sesiones");
        QTEST(vm.totalLabel(), "total");
        QTEST(vm.porcentajeConsumido(), "porcentaje");
        // No value and an empty string compare as equal here, so the table can write "no estimate"
        // as "".
        QTEST(vm.semanasRestantes().value_or(QString()), "semanas");
        QTEST(vm.ritmoEnMeses(), "enMeses");
    }

    void consumptionsReadAsRows()
    {
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        // "Hoy" is the clinic's today, on the clock its dates are read with.
        const std::string now = ClinicTime::nowUtc().toQDateTimeUtc().toString(Qt::ISODate).toStdString();
        Json consumos = Json::array();
        // The stray spaces and lower case are deliberate input: the initials must come from the
        // first two words, in capitals, so "AM" and not a blank or "AP".
        consumos.push_back({{"pacienteNombre", "  ana maría  pérez "}, {"fecha", now}, {"minutos", 50}, {"creditos", 0.8}});
        // Without a date the detail is the duration alone, and 60 minutes reads as "1 h". A cost
        // of 0 still keeps its minus sign.
        consumos.push_back({{"pacienteNombre", "Bruno"}, {"minutos", 60}, {"creditos", 0}});
        rig.faults().answerNext(kMios, DevReply::json(Json{{"ultimosConsumos", consumos}}));
        runSync(vm.load());
        const QList<ConsumoItem> items = vm.consumos();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].iniciales, QStringLiteral("AM"));
        QCOMPARE(items[0].detalle, QStringLiteral("Hoy · 50 min"));
        QCOMPARE(items[0].monto, QStringLiteral("−0,8"));
        QCOMPARE(items[1].detalle, QStringLiteral("1 h"));
        QCOMPARE(items[1].monto, QStringLiteral("−0"));
    }

    // A poll's reply that arrives after a later load never replaces the load's record.
    void aSlowRefreshIsOvertakenByALaterLoad()
    {
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        // Holds the poll's reply at the server. The wait below makes sure that the poll is the
        // request being held before the load is sent.
        rig.faults().hold(kMios);
        auto refresh = start(vm.refresh());
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
        // The load gets 99, a balance the server does not have itself, so the older reply would be
        // noticed if it replaced the record.
        rig.faults().answerNext(kMios, DevReply::json(Json{{"saldo", 99}}));
        runSync(vm.load());
        QCOMPARE(vm.saldoLabel(), QStringLiteral("99"));
        rig.server().releaseHeld();
        // Waits until the overtaken refresh has completely finished; checking earlier would prove
        // nothing about its reply.
        QVERIFY(spinUntil([&] { return refresh->done; }));
        QCOMPARE(vm.saldoLabel(), QStringLiteral("99"));


        // A failed load says so once, on the page (no snackbar besides), and
        // keeps what was shown; a failed refresh is silent.
        rig.faults().status(kMios, 500);
        runSync(vm.load());
        QVERIFY(vm.pageLoadFailed());
        QCOMPARE(rig.snackbar->currentMessage(), QString());
        QCOMPARE(vm.saldoLabel(), QStringLiteral("99"));
        // Set again because the failed load used up the previous fault.
        rig.faults().status(kMios, 500);
        runSync(vm.refresh());
        QCOMPARE(rig.snackbar->currentMessage(), QString());
        QCOMPARE(vm.saldoLabel(), QStringLiteral("99"));
    }

    void aTickWhileLoadingDoesNothingAndTheNextRefreshes()
    {
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        rig.faults().hold(kMios);
        auto load = start(vm.load());
        // Polling starts while the first load is still held, so the first tick falls due with the
        // load key busy.
        vm.watchWhileOpen();
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
        QVERIFY(vm.busy(MiSuscripcionViewModel::loadKey()));
        rig.time().advance(MiSuscripcionViewModel::kPollMs);
        QCoreApplication::processEvents();
        // Still 1: the tick was skipped, not queued, and the next request waits for another full
        // period.
        QCOMPARE(gets(rig), 1);
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return load->done; }));
        rig.time().advance(MiSuscripcionViewModel::kPollMs);
        QVERIFY(spinUntil([&] { return gets(rig) == 2; }));
        // A poll does not mark the load key as busy, so a background refresh does not look like a
        // page load.
        QVERIFY(!vm.busy(MiSuscripcionViewModel::loadKey()));
    }

    void pollingFollowsTheLifecycle()
    {
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        runSync(vm.load());
        vm.watchWhileOpen();
        vm.watchWhileOpen(); // registered once: one timer, one observer
        QVERIFY(vm.isPolling());
        // 9,999 ms brings no poll and one more millisecond does, which fixes the period at exactly
        // 10 seconds.
        rig.time().advance(9'999);
        QCoreApplication::processEvents();
        QCOMPARE(gets(rig), 1);
        rig.time().advance(1);
        QVERIFY(spinUntil([&] { return gets(rig) == 2; }));

        lifecycle.setState(core::AppLifecycleState::Inactive); // losing focus keeps polling
        QVERIFY(vm.isPolling());
        lifecycle.setState(core::AppLifecycleState::Paused); // minimised: no more polls
        QVERIFY(!vm.isPolling());
        // Six periods pass while paused, and none of them may send a request or be made up for
        // later.
        rig.time().advance(60'000);
        QCoreApplication::processEvents();
        QCOMPARE(gets(rig), 2);

        lifecycle.setState(core::AppLifecycleState::Resumed); // back: at once, then every 10 s
        QVERIFY(spinUntil([&] { return gets(rig) == 3; }));
        QVERIFY(vm.isPolling());
        rig.time().advance(MiSuscripcionViewModel::kPollMs);
        QVERIFY(spinUntil([&] { return gets(rig) == 4; }));

        // Disposal has to drop the lifecycle observer as well as the timer. If the observer
        // stayed, the return to Resumed below would send a request at once.
        vm.dispose();
        QVERIFY(!vm.isPolling());
        lifecycle.setState(core::AppLifecycleState::Hidden);
        lifecycle.setState(core::AppLifecycleState::Resumed);
        rig.time().advance(30'000);
        QCoreApplication::processEvents();
        QCOMPARE(gets(rig), 4);
    }

    void twoQuickPressesAskForOneCode()
    {
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        rig.faults().hold(kCodigo);
        auto first = start(vm.openMiPlan());
        // The first press must be in flight, with its busy key set, before the second one is made.
        QVERIFY(spinUntil([&] { return rig.server().heldCount() == 1; }));
        QVERIFY(vm.busy(MiSuscripcionViewModel::openPlanKey()));
        auto second = start(vm.openMiPlan());
        // The second press finishes at once, without any event processing, because it finds the
        // key busy and sends nothing.
        QVERIFY(second->done);
        rig.server().releaseHeld();
        QVERIFY(spinUntil([&] { return first->done; }));
        QCOMPARE(rig.count("POST", kCodigo), 1);
        QCOMPARE(rig.app.launcher->opened.size(), 1);
    }

    // An empty reply leaves the server's own answer in place. "opens" means that the launcher was
    // asked, not that it succeeded, so a refusing browser still has it true. Addresses that are
    // files, plain http on another host, other schemes or relative paths must never reach the
    // launcher.
    void checkout_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("launcherAnswer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("stand-in page opens and reloads") << QByteArray() << 200 << true << true << QString();
        QTest::newRow("secure page") << QByteArray("{\"url\": \"https://pagos.example.com/creditos?code=1\"}") << 200
                                     << true << true << QString();
        QTest::newRow("browser refused") << QByteArray() << 200 << false << true
                                         << QStringLiteral("No se pudo abrir el navegador");
        QTest::newRow("a file") << QByteArray("{\"url\": \"file:///etc/passwd\"}") << 200 << true << false
                                << QStringLiteral("No se pudo abrir el enlace");
        QTest::newRow("plain http elsewhere") << QByteArray("{\"url\": \"http://pagos.example.com/creditos\"}") << 200
                                              << true << false << QStringLiteral("No se pudo abrir el enlace");
        QTest::newRow("a protocol handler") << QByteArray(R"({"url": "ms-settings:privacy"})") << 200 << true << false
                                            << QStringLiteral("No se pudo abrir el enlace");
        QTest::newRow("relative") << QByteArray(R"({"url": "/web/creditos"})") << 200 << true << false
                                  << QStringLiteral("No se pudo abrir el enlace");
        QTest::newRow("code refused") << QByteArray() << 500 << true << false
                                      << QStringLiteral("No se pudo abrir Mis créditos");
    }
    void checkout()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, launcherAnswer);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        // Gives a first request to count from: 1 afterwards means no reload, 2 means one reload.
        runSync(vm.load());
        rig.app.launcher->answer = launcherAnswer;
        // A failing status takes precedence over a custom reply; with neither, the server answers
        // normally.
        if (status != 200)
            rig.faults().status(kCodigo, status);
        else if (!reply.isEmpty())
            rig.faults().answerNext(kCodigo, DevReply::json(Json::parse(reply.toStdString())));
        runSync(vm.openMiPlan());
        QCOMPARE(rig.app.launcher->opened.size(), opens ? 1 : 0);
        QCOMPARE(rig.snackbar->currentMessage(), message);
        // Only a page that opened reloads the balance.
        QCOMPARE(gets(rig), opens && launcherAnswer ? 2 : 1);
        // The key must be released on every outcome, failures included, or the button would stay
        // blocked.
        QVERIFY(!vm.busy(MiSuscripcionViewModel::openPlanKey()));
    }

    // The stand-in's checkout: a bought pack shows on the next poll; the code works once.
    void aPackBoughtOnThePageShowsOnTheNextPoll()
    {
        AccountRig rig;
        core::AppLifecycle lifecycle;
        MiSuscripcionViewModel vm(&rig.time(), &lifecycle);
        runSync(vm.load());
        vm.watchWhileOpen();
        const QString before = vm.saldoLabel();
        runSync(vm.openMiPlan());
        QCOMPARE(rig.app.launcher->opened.size(), 1);
        const QUrl page = rig.app.launcher->opened.first();
        TestBrowser browser;
        // This first visit uses up the code in the address, so the second visit just below must
        // get the expired page.
        const QByteArray html = browser.get(page).body;
        QVERIFY(html.contains("Comprar créditos"));
        QVERIFY(browser.get(page).body.contains("Enlace vencido"));
        const int at = html.indexOf("/web/creditos/comprar?");
        QVERIFY(at > 0);
        // Cuts the address out of the HTML up to its closing quote. Ampersands are escaped in
        // markup and have to be restored, or the query parameters would arrive with wrong names.
        const QByteArray link = html.mid(at, html.indexOf('"', at) - at).replace("&amp;", "&");
        // The link is only a path, so it is resolved against the page's address to reach the same
        // server.
        QVERIFY(browser.get(page.resolved(QUrl(QString::fromUtf8(link)))).body.contains("sumaste"));
        rig.time().advance(MiSuscripcionViewModel::kPollMs);
        QVERIFY(spinUntil([&] { return vm.saldoLabel() != before; }));
        // The pack adds 10 to both figures: the balance goes from 7,5 to 17,5 and the total from
        // 50 to 60.
        QCOMPARE(vm.saldoLabel(), QStringLiteral("17,5"));
        QCOMPARE(vm.totalLabel(), QStringLiteral("de 60 créditos"));
    }
};

QTEST_MAIN(TestMiSuscripcionViewModel)
#include "test_mi_suscripcion_view_model.moc"
