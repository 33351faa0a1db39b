#include "services/recording/session_launch_service.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/recording/start_session_result.h"
#include "routing/navigator_state_extension.h"

#include <memory>

SessionLaunchService::SessionLaunchService(int startSessionDialog)
    : SessionLaunchService(startSessionDialog, core::locator().get<core::DialogService>(),
                           core::locator().get<core::NavigationService>(),
                           core::locator().isRegistered<core::SnackbarService>()
                               ? &core::locator().get<core::SnackbarService>()
                               : nullptr)
{
}

SessionLaunchService::SessionLaunchService(int startSessionDialog, core::DialogService &dialogs,
                                           core::NavigationService &navigation, core::SnackbarService *snackbars)
    : _startSessionDialog(startSessionDialog), _dialogs(dialogs), _navigation(navigation), _snackbars(snackbars)
{
}

core::Task<> SessionLaunchService::startManualSession(std::function<void(bool)> onBusy)
{
    Q_UNUSED(onBusy);
    const QString recording = QString::fromLatin1(kRecordingRoute);
    if (_navigation.pageStack().contains(recording)) {
        // A second recording would not open (the screen is already there) and
        // the first must not be left behind: back to the one running.
        if (_navigation.currentRoute() != recording)
            _navigation.popUntil([recording](const QString &route) { return route == recording; });
        if (_snackbars) {
            _snackbars->showSnackbar(recordingRunningText());
            // The message speaks of the recording that runs: when that page
            // leaves (the session ended, the uploads page replaced it), the
            // message leaves with it instead of covering the next page.
            core::SnackbarService *snackbars = _snackbars;
            core::NavigationService *navigation = &_navigation;
            auto watch = std::make_shared<QMetaObject::Connection>();
            *watch = QObject::connect(navigation, &core::NavigationService::routeEvent, snackbars,
                                      [watch, snackbars, navigation, recording](core::RouteEventKind, const QString &,
                                                                                bool isPopup, const QString &) {
                                          if (isPopup || navigation->pageStack().contains(recording))
                                              return;
                                          if (snackbars->currentMessage() == recordingRunningText())
                                              snackbars->hideSnackbar();
                                          QObject::disconnect(*watch);
                                      });
        }
        co_return;
    }
    core::DialogRequest request;
    request.barrierDismissible = true;
    const std::optional<core::DialogResponse> response =
        co_await _dialogs.showCustomDialog(_startSessionDialog, request);
    if (!response || !response->confirmed || !response->data.canConvert<models::StartSessionResult>())
        co_return;
    const auto result = response->data.value<models::StartSessionResult>();
    NavigatorStateExtension navigation(_navigation);
    const std::optional<QString> nombre = result.pacienteNombre;
    const std::optional<models::ReservationDto> reservation;
    const std::optional<QString> pacienteId = result.pacienteId;
    const std::optional<QString> wavPath;
    co_await navigation.navigateToSessionRecordingView(models::ModoSesion::microfono, nombre, reservation, pacienteId,
                                                       wavPath, false);
}
