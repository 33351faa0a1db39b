/*
 * Carries a manual start through one coroutine: the gate check, the picker dialog, then the
 * recording screen, in that order. A refusal at the gate or an unusable dialog answer ends the
 * task quietly, so a caller awaiting it cannot tell a cancelled start from a finished session.
 */
#include "services/recording/session_launch_service.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/recording/start_session_result.h"
#include "routing/navigator_state_extension.h"
#include "services/recording/recording_gate.h"

// Only the snackbar service may be missing: it is fetched after a registration check and passed on
// as null otherwise, while the other two are fetched unconditionally.
SessionLaunchService::SessionLaunchService(int startSessionDialog)
    : SessionLaunchService(startSessionDialog, core::locator().get<core::DialogService>(),
                           core::locator().get<core::NavigationService>(),
                           core::locator().isRegistered<core::SnackbarService>()
                               ? &core::locator().get<core::SnackbarService>()
                               : nullptr)
{
}

// Nothing here is owned: the services must outlive this object, and the object must outlive a
// start still waiting on the dialog, which reads _navigation afterwards.
SessionLaunchService::SessionLaunchService(int startSessionDialog, core::DialogService &dialogs,
                                           core::NavigationService &navigation, core::SnackbarService *snackbars)
    : _startSessionDialog(startSessionDialog), _dialogs(dialogs), _navigation(navigation), _snackbars(snackbars)
{
}

core::Task<> SessionLaunchService::startManualSession(std::function<void(bool)> onBusy)
{
    Q_UNUSED(onBusy);
    // One recording at a time: while one is live, this start takes the
    // therapist back to it instead of opening the picker.
    if (!RecordingGate(_navigation, _snackbars).mayStart())
        co_return;
    core::DialogRequest request;
    request.barrierDismissible = true;
    const std::optional<core::DialogResponse> response =
        co_await _dialogs.showCustomDialog(_startSessionDialog, request);
    // The type is checked before value() is called, because QVariant would otherwise hand back a
    // default-constructed result and the recording would open with it.
    if (!response || !response->confirmed || !response->data.canConvert<models::StartSessionResult>())
        co_return;
    const auto result = response->data.value<models::StartSessionResult>();
    NavigatorStateExtension navigation(_navigation, core::Asker::person);
    const std::optional<QString> nombre = result.pacienteNombre;
    const std::optional<models::ReservationDto> reservation;
    const std::optional<QString> pacienteId = result.pacienteId;
    const std::optional<QString> wavPath;
    co_await navigation.navigateToSessionRecordingView(models::ModoSesion::microfono, nombre, reservation, pacienteId,
                                                       wavPath, false);
}
