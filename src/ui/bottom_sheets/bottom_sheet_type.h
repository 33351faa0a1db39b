#pragma once

#include "app_export.h"

#include <QString>

// The custom bottom sheets, by type (the service knows them as ints).
enum class BottomSheetType {
    notice,
    sharePatientInvite,
    copyDay,
    // The general confirmation sheet: title, description, a main and a
    // secondary button (confirmed true for the main one, false for the other).
    confirmation,
};

// "BottomSheetType.notice"
APP_EXPORT QString toString(BottomSheetType type);
