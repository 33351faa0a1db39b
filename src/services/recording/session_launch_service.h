#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <functional>

namespace core {
class DialogService;
class NavigationService;
class SnackbarService;
} // namespace core

// Starts a session that no booking stands behind: the start-session dialog
// picks (or creates) the patient and settles the consent, then the recording
// screen opens in microphone mode. The task completes when the recording
// screen is left, or at once when the dialog is closed without an answer, or
// when a recording is live already (RecordingGate).
class APP_EXPORT SessionLaunchService
{
public:
    // `startSessionDialog` is the dialog type the start-session picker is
    // registered under; the dialog, navigation and snackbar services are the locator's.
    explicit SessionLaunchService(int startSessionDialog);
    SessionLaunchService(int startSessionDialog, core::DialogService &dialogs, core::NavigationService &navigation,
                         core::SnackbarService *snackbars = nullptr);

    // `onBusy` is for callers that show a busy state while a start prepares;
    // the microphone start prepares nothing slow and does not call it.
    core::Task<> startManualSession(std::function<void(bool)> onBusy = {});

private:
    int _startSessionDialog;
    core::DialogService &_dialogs;
    core::NavigationService &_navigation;
    core::SnackbarService *_snackbars;
};
