#pragma once

#include "app_export.h"

// Gives the dialog service the builders of the application's dialogs, keyed by
// dialog type.
APP_EXPORT void setupDialogUi();
