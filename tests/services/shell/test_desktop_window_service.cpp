/*
 * Checks how the desktop window service turns the main window into a small one in the corner and
 * back. Most tests put a fake window manager into the service locator; it notes its calls in order
 * as text, so the sequence can be compared as well as the result. Entering saves the bounds and
 * the maximised state, and leaving restores from them. The last tests use the real manager on a
 * visible window, since flags, minimum size and closing depend on Qt itself.
 */
#include "core/service_locator.h"
#include "fakes/fake_window_manager.h"
#include "platform/main_window.h"
#include "platform/qt_window_manager.h"
#include "services/shell/desktop_window_service.h"
#include "support/run_sync.h"

#include <QMainWindow>
#include <QWindow>
#include <QTest>

using testing_support::runSync;

class TestDesktopWindowService : public QObject
{
    Q_OBJECT

private:
    // Made anew in init, so each test starts with an empty call list and the default bounds.
    FakeWindowManager *wm = nullptr;

private slots:
    void init()
    {
        // Drops what the previous test registered, which may be the real window manager.
        core::locator().reset();
        wm = new FakeWindowManager;
        core::locator().replace<WindowManager>(wm);
    }

    void cleanupTestCase() { core::locator().reset(); }

    void initInitialisesTheWindowManagerOnce()
    {
        DesktopWindowService service;
        QVERIFY(service.enabled());
        QVERIFY(!service.initialized());
        runSync(service.init());
        runSync(service.init());
        QVERIFY(service.initialized());
        QCOMPARE(wm->initializeCount, 1);
    }

    void enteringMiniModeShrinksTheWindowIntoTheBottomRightCorner()
    {
        DesktopWindowService service;
        // Copied beforehand, because entering mini mode overwrites the fake's bounds.
        const QRect before = wm->normalBounds;
        int callsWhenNotified = -1;
        bool miniWhenNotified = false;
        connect(&service, &DesktopWindowService::changed, this, [&] {
            // Takes a snapshot inside the signal, as the finished list could not tell when
            // listeners were notified. A count of 1 means that only ensureInitialized had run.
            callsWhenNotified = int(wm->calls.size());
            miniWhenNotified = service.miniMode();
        });

        runSync(service.enterMiniMode());

        // The work area ends at 1920 x 1040, so the corner is at 1920 - 392 = 1528 and 1040 - 216
        // = 824. The minimum is lowered before the size, since the normal minimum of 400 x 640
        // would not let a window shrink to 392 x 216.
        QCOMPARE(wm->calls, (QStringList{"ensureInitialized", "setTitleBarHidden(true)", "setMinimumSize(392x216)",
                                         "setSize(392x216)", "setPosition(1528,824)", "setAlwaysOnTop(true)"}));
        // Listeners hear of the mini layout before the window changes at all.
        QCOMPARE(callsWhenNotified, 1);
        QVERIFY(miniWhenNotified);
        QVERIFY(service.miniMode());
        QCOMPARE(service.savedBounds(), std::optional<QRect>(before));
        QVERIFY(!service.wasMaximized());
        QCOMPARE(wm->normalBounds, QRect(1528, 824, 392, 216));
    }

    void enteringTwiceKeepsTheFirstSavedBounds()
    {
        DesktopWindowService service;
        const QRect original = wm->normalBounds;
        runSync(service.enterMiniMode());
        const int callCount = int(wm->calls.size());
        // Moved on purpose: a second entry that saved again would store these bounds and lose the
        // original ones.
        wm->normalBounds = QRect(5, 5, 500, 700);

        runSync(service.enterMiniMode());

        QCOMPARE(int(wm->calls.size()), callCount);
        QCOMPARE(service.savedBounds(), std::optional<QRect>(original));
    }

    void exitWithoutEnterDoesNothing()
    {
        DesktopWindowService service;
        int notifications = 0;
        connect(&service, &DesktopWindowService::changed, this, [&] { ++notifications; });
        runSync(service.exitMiniMode());
        // Not even ensureInitialized is called when there is nothing to leave.
        QVERIFY(wm->calls.isEmpty());
        QCOMPARE(notifications, 0);
        QVERIFY(!service.miniMode());
    }

    void aMaximisedWindowComesBackMaximisedWithItsNormalBounds()
    {
        DesktopWindowService service;
        wm->maximized = true;
        wm->normalBounds = QRect(200, 100, 1100, 720);

        runSync(service.enterMiniMode());
        QVERIFY(service.wasMaximized());
        // The window is unmaximised before anything else changes, and the saved bounds are the
        // normal ones, not those of the full screen.
        QCOMPARE(wm->calls.mid(0, 2), (QStringList{"ensureInitialized", "unmaximize"}));
        QCOMPARE(service.savedBounds(), std::optional<QRect>(QRect(200, 100, 1100, 720)));
        QVERIFY(!wm->maximized);

        // Leaves only the calls of the exit in the list.
        wm->calls.clear();
        runSync(service.exitMiniMode());
        // Flags first, then the geometry, then maximising, then to the front.
        QCOMPARE(wm->calls, (QStringList{"setAlwaysOnTop(false)", "setTitleBarHidden(false)", "setMinimumSize(400x640)",
                                         "setBounds(200,100 1100x720)", "maximize", "show", "focus"}));
        QVERIFY(wm->maximized);
        QCOMPARE(wm->normalBounds, QRect(200, 100, 1100, 720));
        QCOMPARE(wm->minimum, QSize(400, 640));
        QVERIFY(!service.miniMode());
        // Kept from the last entry.
        QCOMPARE(service.savedBounds(), std::optional<QRect>(QRect(200, 100, 1100, 720)));
    }

    void theMiniWindowGoesToTheDisplayUnderTheCursor_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("expected");
        // Primary 1920 x 1080 (work area to 1040); second display to its right,
        // 2560 x 1440 with a 40 pixel task bar.
        QTest::newRow("cursor on the primary") << QPoint(300, 300) << QPoint(1920 - 392, 1040 - 216);
        // The second display starts at x = 1920, so the cursor at 2500 is on it. The corner is
        // 1920 + 2560 - 392 = 4088 and 1400 - 216 = 1184.
        QTest::newRow("cursor on the second display") << QPoint(2500, 700) << QPoint(1920 + 2560 - 392, 1400 - 216);
        // A cursor outside both displays falls back to the primary one.
        QTest::newRow("cursor on no display") << QPoint(-3000, -3000) << QPoint(1920 - 392, 1040 - 216);
    }

    void theMiniWindowGoesToTheDisplayUnderTheCursor()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, expected);
        wm->screenAreas << ScreenArea{QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1400), false};
        wm->cursor = cursor;
        DesktopWindowService service;
        runSync(service.enterMiniMode());
        QCOMPARE(wm->normalBounds, QRect(expected, DesktopWindowService::miniSize));
    }

    void aFailureAfterSwitchingLeavesMiniModeSoExitStillRestores()
    {
        DesktopWindowService service;
        const QRect original = wm->normalBounds;
        // Fails midway: the title bar is already hidden and the minimum lowered. Mini mode must
        // stay on, because leaving does nothing when it is off and the window could then not be
        // restored.
        wm->failOn = QStringLiteral("setSize");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runSync(service.enterMiniMode()));
        QVERIFY(service.miniMode());

        wm->failOn.clear();
        runSync(service.exitMiniMode());
        QVERIFY(!service.miniMode());
        QCOMPARE(wm->normalBounds, original);
        QVERIFY(!wm->titleBarHidden);
        QCOMPARE(wm->minimum, QSize(400, 640));
    }

    void bringToFrontInitialisesThenShowsAndFocuses()
    {
        DesktopWindowService service;
        runSync(service.bringToFront());
        // Bringing the window forward works without an earlier init(), as it initialises the
        // manager itself.
        QCOMPARE(wm->calls, (QStringList{"ensureInitialized", "show", "focus"}));
    }

    void aDisabledServiceLeavesTheWindowAlone()
    {
        DesktopWindowService service;
        // Set before the first call, so even init() leaves the manager alone and the service stays
        // uninitialised.
        service.setEnabled(false);
        runSync(service.init());
        runSync(service.enterMiniMode());
        runSync(service.bringToFront());
        runSync(service.startDragging());
        runSync(service.exitMiniMode());
        QVERIFY(wm->calls.isEmpty());
        QVERIFY(!service.initialized());
        QVERIFY(!service.miniMode());
    }

    void onARealWindowTheMinimumIsLoweredAndRestored()
    {
        core::locator().reset();
        // Swaps the fake for the real manager, which acts on the window given to setMainWindow.
        core::locator().registerLazySingleton<WindowManager>([] { return new QtWindowManager; });
        QMainWindow window;
        window.setMinimumSize(400, 640);
        window.setGeometry(40, 30, 1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        setMainWindow(&window);

        DesktopWindowService service;
        runSync(service.enterMiniMode());
        QCOMPARE(window.size(), DesktopWindowService::miniSize);
        QCOMPARE(window.minimumSize(), DesktopWindowService::miniSize);
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        // Changing window flags hides a Qt window, so it must have been shown again afterwards.
        QVERIFY(window.isVisible());
        const QRect work = window.screen()->availableGeometry();
        QCOMPARE(window.geometry().bottomRight(), work.bottomRight());

        runSync(service.exitMiniMode());
        QCOMPARE(window.minimumSize(), QSize(400, 640));
        QCOMPARE(window.geometry(), QRect(40, 30, 1000, 700));
        QVERIFY(!(window.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
        // The window is a local variable, so the global pointer must be cleared before it is
        // destroyed.
        setMainWindow(nullptr);
    }

    // The program closes while the window is the mini window: leaving mini
    // mode then (the recording page goes with the window, on its way out)
    // neither shows the closed window again nor reaches a window half
    // destroyed; the mini flag drops.
    void aWindowClosedOrGoingAwayIsNotBroughtBack_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed with the page that leaves mini mode") << true;
    }
    void aWindowClosedOrGoingAwayIsNotBroughtBack()
    {
        QFETCH(bool, destroyed);
        core::locator().reset();
        core::locator().registerLazySingleton<WindowManager>([] { return new QtWindowManager; });
        auto window = std::make_unique<QMainWindow>();
        window->setGeometry(40, 30, 1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        setMainWindow(window.get());
        DesktopWindowService service;
        runSync(service.enterMiniMode());
        QVERIFY(service.miniMode());

        if (!destroyed) {
            window->close();
            // The window object still exists but is closed; leaving must drop the flag without the
            // usual showing at the end.
            runSync(service.exitMiniMode());
            QVERIFY(!window->isVisible());
            QVERIFY(!service.miniMode());
            setMainWindow(nullptr);
            return;
        }
        // A page of the window that leaves mini mode as it is destroyed.
        auto *page = new QWidget(window.get());
        // Children are deleted in the QWidget destructor, when the QMainWindow part has already
        // gone. The exit therefore starts while the window is only half there.
        connect(page, &QObject::destroyed, &service, [&service] {
            core::spawn(service.exitMiniMode(), "TestDesktopWindowService.pageGoes");
        });
        bool shownAgain = false;
        // Keeps any showing on record, as a later hiding cannot set the flag back to false.
        connect(window->windowHandle(), &QWindow::visibleChanged, this, [&](bool visible) { shownAgain |= visible; });
        window.reset();
        QVERIFY(!shownAgain);
        // Checked without running the event loop, so the exit must have finished within the
        // destruction itself.
        QVERIFY(!service.miniMode());
        setMainWindow(nullptr);
    }
};

QTEST_MAIN(TestDesktopWindowService)
#include "test_desktop_window_service.moc"
