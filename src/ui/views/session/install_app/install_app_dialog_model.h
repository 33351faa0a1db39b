#pragma once

#include "app_export.h"

namespace platform {
class UrlLauncher;
}

// Opens the mobile application's two store pages. Holds no state; whether a
// page could be opened is not looked at.
class APP_EXPORT InstallAppDialogModel
{
public:
    // The launcher from the locator.
    InstallAppDialogModel();
    explicit InstallAppDialogModel(platform::UrlLauncher &launcher) : _launcher(launcher) {}

    void openAppStore();
    void openGooglePlay();

private:
    platform::UrlLauncher &_launcher;
};
