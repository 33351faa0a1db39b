/*
 * Names each sheet type in text, with a numbered form for other values.
 */
#include "ui/bottom_sheets/bottom_sheet_type.h"

QString toString(BottomSheetType type)
{
    switch (type) {
    case BottomSheetType::notice:
        return QStringLiteral("BottomSheetType.notice");
    case BottomSheetType::sharePatientInvite:
        return QStringLiteral("BottomSheetType.sharePatientInvite");
    case BottomSheetType::copyDay:
        return QStringLiteral("BottomSheetType.copyDay");
    case BottomSheetType::confirmation:
        return QStringLiteral("BottomSheetType.confirmation");
    }
    // Reached by an int cast to the enum that matches no enumerator: 7 gives "BottomSheetType.7".
    return QStringLiteral("BottomSheetType.%1").arg(int(type));
}
