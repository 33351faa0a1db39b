#pragma once

#include "app_export.h"

#include <QString>

// The custom bottom sheets, by type (the service knows them as ints).
enum class BottomSheetType {
    notice,
    sharePatientInvite,
    copyDay,
};

// "BottomSheetType.notice"
APP_EXPORT QString toString(BottomSheetType type);
