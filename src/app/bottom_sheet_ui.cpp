/*
 * Maps each sheet type to a function that creates its widget and hands the whole map to the
 * bottom-sheet service in one call. No sheet is built here: that happens when a builder is called
 * with a request and a completer.
 */
#include "app/bottom_sheet_ui.h"

#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "ui/bottom_sheets/bottom_sheet_type.h"
#include "ui/bottom_sheets/notice_sheet.h"
#include "ui/views/availability/copy_day/copy_day_sheet.h"
#include "ui/bottom_sheets/confirmation_sheet.h"

void setupBottomSheetUi()
{
    QHash<int, core::SheetBuilder> builders;
    builders.insert(int(BottomSheetType::notice),
                    [](const core::SheetRequest &request, core::SheetCompleter completer) -> QWidget * {
                        return new NoticeSheet(request, std::move(completer));
                    });
    builders.insert(int(BottomSheetType::copyDay),
                    [](const core::SheetRequest &request, core::SheetCompleter completer) -> QWidget * {
                        return new CopyDaySheet(request, std::move(completer));
                    });
    builders.insert(int(BottomSheetType::confirmation),
                    [](const core::SheetRequest &request, core::SheetCompleter completer) -> QWidget * {
                        return new ConfirmationSheet(request, std::move(completer));
                    });
    // The service must be in the locator by now, so start-up runs this after its setupLocator
    // step.
    core::locator().get<core::BottomSheetService>().registerCustomSheetBuilders(builders);
}
