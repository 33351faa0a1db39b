#include "app/bottom_sheet_ui.h"

#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"

void setupBottomSheetUi()
{
    QHash<int, core::SheetBuilder> builders;
    core::locator().get<core::BottomSheetService>().registerCustomSheetBuilders(builders);
}
