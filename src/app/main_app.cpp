#include "app/main_app.h"

#include "ui/theme/app_palette.h"

#include "app/app_router.h"
#include "config/flavor.h"
#include "core/app_lifecycle.h"
#include "core/bottom_sheet_service.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/desktop_system_theme.h"
#include "services/shell/current_route_service.h"
#include "services/session/privacy_lock_service.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/theme_controller.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/widgets/shell/desktop_shell.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/widgets/shell/system_back_keys.h"
#include "ui/widgets/session/privacy_lock_host.h"

#include <QStackedWidget>
#include <QVBoxLayout>

MainApp::MainApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("main-app"));
    setWindowTitle(F::title());

    // Light or dark, following the computer's setting, animated on change.
    // Put in place once the event loop runs again, behind the splash's first
    // frame: the splash has colours of its own, and Qt's style, the
    // application's palette and style sheet (some 2 ms to build and parse)
    // are first needed by the page after it, which the start-up logic makes
    // later still.
    auto *theme = new ThemeController(new platform::DesktopSystemTheme(this), this);
    QMetaObject::invokeMethod(theme, &ThemeController::install, Qt::QueuedConnection);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _navigator = new QStackedWidget;
    _navigator->setObjectName(QStringLiteral("navigator"));
    auto &navigation = core::locator().get<core::NavigationService>();
    // Route tracking hears every page and popup from the first route on; the
    // shell reads it for its sections and leave guards.
    if (core::locator().isRegistered<CurrentRouteService>())
        core::locator().get<CurrentRouteService>().observe(navigation);
    // Every page is shown inside the desktop shell; dialogs, sheets and side
    // panels cover the page area beside its sidebar.
    _shell = new DesktopShell(_navigator);
    // The privacy lock's cover sits over the shell, so it hides pages, dialogs and
    // side panels alike; it is also where activity and the lifecycle reach the lock.
    if (core::locator().isRegistered<PrivacyLockService>())
        layout->addWidget(new PrivacyLockHost(_shell, this));
    else
        layout->addWidget(_shell);

    _overlayHost = new core::OverlayHost(_shell->content(), &navigation);
    _overlayHost->setObjectName(QStringLiteral("overlay-host"));
    // Dialogs, sheets and side panels dim the page with the theme's scrim, as
    // the sidebar's layer does beside them.
    _overlayHost->setScrimColorSource([] { return AppPalette::current().scrim; });

    AppRouter().installOn(navigation);
    navigation.attach(_navigator);
    core::locator().get<core::DialogService>().attach(_overlayHost);
    core::locator().get<core::BottomSheetService>().attach(_overlayHost);
    core::locator().get<core::SnackbarService>().attach(_overlayHost);
    if (core::locator().isRegistered<DesktopDialogService>())
        core::locator().get<DesktopDialogService>().attach(_overlayHost, &navigation);

    // Esc and Alt+Left go back where a screen has no back control of its own.
    _backKeys = new SystemBackKeys(navigation, _navigator,
                                   core::locator().isRegistered<CurrentRouteService>()
                                       ? &core::locator().get<CurrentRouteService>()
                                       : nullptr,
                                   this);
    _backKeys->watch(this);

    // Closing the window drops every page: a page with typed, unsent text asks first.
    if (core::locator().isRegistered<core::AppLifecycle>() && core::locator().isRegistered<CurrentRouteService>()) {
        CurrentRouteService *routes = &core::locator().get<CurrentRouteService>();
        _removeCloseGuard = core::locator().get<core::AppLifecycle>().addCloseRequestHandler(
            [routes]() { return routes->confirmLeave(); });
    }

    navigation.clearStackAndShow(initialRoute());
}

MainApp::~MainApp()
{
    if (_removeCloseGuard)
        _removeCloseGuard();
}

void MainApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys reach the window itself while nothing has the focus.
    _backKeys->watch(window());
}
