/*
 * Each store address is looked up at the moment of the call and passed to a launcher that the
 * model only borrows, so the launcher must outlive it.
 */
#include "ui/views/session/install_app/install_app_dialog_model.h"

#include "config/app_config.h"
#include "config/app_settings.h"
#include "core/service_locator.h"
#include "platform/url_launcher.h"

#include <QUrl>

InstallAppDialogModel::InstallAppDialogModel() : InstallAppDialogModel(core::locator().get<platform::UrlLauncher>()) {}

void InstallAppDialogModel::openAppStore()
{
    _launcher.openExternal(QUrl(AppConfig::appStoreUrlForLocale()));
}

void InstallAppDialogModel::openGooglePlay()
{
    _launcher.openExternal(QUrl(AppSettings::current().googlePlayUrl));
}
