#pragma once

#include "app_export.h"

// Gives the bottom-sheet service the builders of the application's sheets,
// keyed by sheet type.
APP_EXPORT void setupBottomSheetUi();
