/*
 * Checks what setupLocator() leaves in the process-wide service locator: which types are
 * registered and in what order, that looking one up gives a stable object, and that a second setup
 * is refused. The tests share that single locator, so it is reset around each one and each runs
 * setupLocator() for itself before looking anything up. Registration and creation are tracked
 * separately: setup fills the first list, and a service enters the second only when it is first
 * asked for.
 */
#include "app/setup_locator.h"
#include "core/app_lifecycle.h"
#include "core/bottom_sheet_service.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/device_zone.h"
#include "platform/window_manager.h"
#include "services/shell/crash_reporting_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/shell/desktop_window_service.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::runSync;

namespace {
// Compares addresses, not values, so two equal but separate objects would still fail. The first
// lookup may create the object; the two after it must return that same one.
template<typename T>
bool sameInstanceEveryTime()
{
    T *first = &core::locator().get<T>();
    return first == &core::locator().get<T>() && first == &core::locator().get<T>();
}
} // namespace

class TestSetupLocator : public QObject
{
    Q_OBJECT

private slots:
    // A second setupLocator() on a filled locator throws, so without this reset a test would fail
    // on the registrations of the one before it.
    void init() { core::locator().reset(); }
    // Qt Test calls this after a failed test too, so the services a test created don't outlive it.
    void cleanup() { core::locator().reset(); }

    void registersPlatformLayersFirstThenServicesInTableOrder()
    {
        runSync(setupLocator());
        // Read before any get<T>(), since a lookup would create a service and break the check
        // below that nothing has been created.
        const std::vector<QString> order = core::locator().registrationOrder();
        // As a QStringList, a mismatch is reported by QCOMPARE with the index and the two names
        // that differ.
        const QStringList names(order.begin(), order.end());
        // The match is exact: a registration added, removed or moved in setupLocator() needs the
        // same change here. The outer parentheses keep the macro from splitting the list at its
        // commas.
        QCOMPARE(names, (QStringList{
                            "core::Clock", "core::Scheduler", "platform::DeviceZone", "platform::Preferences", "core::AppLifecycle",
                            "WindowManager", "WakeLock", "SecureStore", "platform::UrlLauncher",
                            "platform::WebAuthSession", "FirebaseAuth", "core::BottomSheetService",
                            "core::DialogService", "core::NavigationService", "ApiService", "AuthService",
                            "BookingApiService", "StaffAgendaService", "PacientesApiService", "ShellServices",
                            "SesionesApiService", "ConsultasApiService", "platform::HubNegotiateClient", "NotasHubService",
                            "core::SnackbarService", "NotaGeneracionWatcherService", "BookingFlowService", "IntakeDraftStore",
                            "SeccionesSinGuardarStore", "SessionAudioStore", "AudioCaptureService", "TramoUploadQueueService",
                            "FileSesionEmulatorService", "SessionLaunchService", "LiveActivityPlugin",
                            "LiveActivityService", "PrivacyLockService", "CuentaApiService", "AccountSetupApiService",
                            "PlantillasNotaApiService", "MarcosTerapeuticosApiService",
                            "platform::DatePicker", "FormulariosAdmisionService", "PostAuthRouter",
                            "SuscripcionApiService", "CrashReportingService", "ConnectivityService", "core::ConnectionWatch",
                            "CurrentRouteService",
                            "DesktopDialogService", "DesktopWindowService", "ImagePicker", "FilePicker", "Clipboard",
                            "NotaImagenesService", "DictadoHubService", "DictadoService", "ShareService", "ColleagueInviteService",
                            "CreditosApiService", "MisSesionApiService", "ChatApiService",
                            "ChatStateService", "ChatRealtimeService", "ChatSessionService", "ChatDraftStore",
                            "NotificationPreferencesService",
                            "DispositivosApiService", "PushNotificationService",
                        }));
        // Registering creates nothing.
        QVERIFY(core::locator().creationOrder().empty());
    }

    void everyLookupGivesTheSameInstance()
    {
        runSync(setupLocator());
        QVERIFY(sameInstanceEveryTime<core::Clock>());
        QVERIFY(sameInstanceEveryTime<core::Scheduler>());
        QVERIFY(sameInstanceEveryTime<platform::DeviceZone>());
        QVERIFY(sameInstanceEveryTime<core::AppLifecycle>());
        QVERIFY(sameInstanceEveryTime<WindowManager>());
        QVERIFY(sameInstanceEveryTime<core::BottomSheetService>());
        QVERIFY(sameInstanceEveryTime<core::DialogService>());
        QVERIFY(sameInstanceEveryTime<core::NavigationService>());
        QVERIFY(sameInstanceEveryTime<core::SnackbarService>());
        QVERIFY(sameInstanceEveryTime<CrashReportingService>());
        QVERIFY(sameInstanceEveryTime<DesktopDialogService>());
        QVERIFY(sameInstanceEveryTime<DesktopWindowService>());
    }

    void theDesktopWindowServiceStartsEnabledAndNormal()
    {
        runSync(setupLocator());
        // The first lookup since setup, so it accounts for the one entry expected in the creation
        // order. If the constructor fetched another service, there would be two or more.
        const DesktopWindowService &service = core::locator().get<DesktopWindowService>();
        QVERIFY(service.enabled());
        QVERIFY(!service.initialized());
        QVERIFY(!service.miniMode());
        // It reads nothing from the locator when it is created.
        QCOMPARE(core::locator().creationOrder().size(), size_t(1));
    }

    void runningTwiceFailsNamingTheType()
    {
        runSync(setupLocator());
        try {
            runSync(setupLocator());
            // Reached only when nothing was thrown; QFAIL records the failure and leaves the test.
            // An exception of another type isn't caught below and fails the test as well.
            QFAIL("a second registration must fail");
        } catch (const core::LocatorArgumentError &error) {
            // core::Clock comes first in the registration order, so it is the first duplicate the
            // second run meets. Putting another type ahead of it changes the name expected here.
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("core::Clock")));
        }
    }
};

QTEST_MAIN(TestSetupLocator)
#include "test_setup_locator.moc"
