#include "app/dialog_ui.h"

#include "core/dialog_service.h"
#include "core/service_locator.h"

void setupDialogUi()
{
    QHash<int, core::DialogBuilder> builders;
    core::locator().get<core::DialogService>().registerCustomDialogBuilders(builders);
}
