/*
 * Runs AppShellServices against a development backend and checks what the shell is told about
 * pending requests and credit balances. Each test resets the store, signs in a therapist, puts the
 * services it needs into the locator and only then builds the shell, which receives the agenda
 * service and the auth object. Changes are made on the server or through another service, then
 * observed through the shell's getters and signals.
 */
#include "app/app_shell_services.h"

#include "services/account/creditos_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include <QSignalSpy>
#include <QTest>

using testing_support::runSync;

class TestAppShellServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ClinicTime::ensureInitialized(); }

    // One story in which each step builds on the last: the count goes 0, 3, 4, stays at 4 after a
    // failure, then returns to 0. The signal total is checked along the way, so inserting a
    // refresh shifts the later numbers.
    void theRequestBadgeFollowsTheAgendaAndEmptiesAtSignOut()
    {
        testing_support::AppServices app;
        app.backend.server.store().reset();
        app.signIn(devdemo::therapistEmail);
        // Must come before the shell is built, because the shell is handed the service that the
        // locator holds at that moment.
        core::locator().replace<StaffAgendaService>(new StaffAgendaService(core::locator().get<BookingApiService>()));
        AppShellServices shell(core::locator().get<StaffAgendaService>(), *app.auth);
        QSignalSpy changed(&shell, &ShellServices::agendaChanged);

        // Building the shell loads nothing; the count stays at 0 until the first refresh.
        QCOMPARE(shell.pendingRequestsCount(), 0);
        runSync(shell.refreshPendingRequests());
        QCOMPARE(shell.pendingRequestsCount(), 3);
        QCOMPARE(changed.count(), 1);

        // A prospective patient asks for a slot: the next refresh shows it.
        DevReservation request;
        request.professionalId = QString::fromLatin1(devdemo::professionalId);
        request.clientName = QStringLiteral("Lola Píriz");
        request.status = 1;
        // Four days ahead, 4 * 86,400,000 = 345,600,000 ms, counted from the backend's own clock
        // and not the machine's.
        request.startUtcMs = app.backend.time.nowUtcMs() + 4 * 86'400'000LL;
        app.backend.server.store().addReservation(request);
        runSync(shell.refreshPendingRequests());
        QCOMPARE(shell.pendingRequestsCount(), 4);
        QCOMPARE(changed.count(), 2);

        // A failed refresh keeps the badge as it was.
        app.backend.server.faults().answerNext("/api/app/staff/pending-requests", DevReply::error(500, QStringLiteral("x")));
        // The 500 reply must not surface as an exception, or runSync would end the test here.
        runSync(shell.refreshPendingRequests());
        QCOMPARE(shell.pendingRequestsCount(), 4);

        QVERIFY(!shell.isPatientSession());
        QCOMPARE(runSync(shell.myProfile()).name, std::optional<QString>(QStringLiteral("Lucía")));
        QCOMPARE(shell.unreadChatCount(), 0);
        // Without the credits client in the locator the balance fails; the shell shows its error.
        QVERIFY_THROWS_EXCEPTION(std::exception, runSync(shell.getMios()));

        runSync(app.auth->logout());
        QCOMPARE(shell.pendingRequestsCount(), 0);
        // The total was 2 before the failed refresh, so that refresh and the sign-out together add
        // just one signal.
        QCOMPARE(changed.count(), 3);
    }

    // Every balance the credits client reads reaches the shell, whoever asked.
    void creditsReadByAnyScreenReachTheShell()
    {
        testing_support::AppServices app;
        app.backend.server.store().reset();
        app.signIn(devdemo::therapistEmail);
        core::locator().replace<StaffAgendaService>(new StaffAgendaService(core::locator().get<BookingApiService>()));
        // Registered before the shell is built. The shell gets no credits client as a parameter,
        // unlike the agenda service.
        core::locator().replace<CreditosApiService>(new CreditosApiService(core::locator().get<ApiService>()));
        AppShellServices shell(core::locator().get<StaffAgendaService>(), *app.auth);
        QList<double> balances;
        connect(&shell, &ShellServices::creditsLoaded, this, [&](const ShellCredits &credits) { balances.append(credits.saldo); });
        // The balance is requested from the client directly, never through the shell, so a value
        // in the list can only have come by way of the signal.
        const models::MisCreditosDto record = runSync(core::locator().get<CreditosApiService>().getMios());
        // Comparing whole lists also checks the number of signals: a second one for the same read
        // would fail.
        QCOMPARE(balances, QList<double>{record.saldo()});
    }
};

QTEST_MAIN(TestAppShellServices)
#include "test_app_shell_services.moc"
