/*
 * Builds a dialog type's readable name by joining a fixed prefix to the enumerator's spelling. The
 * switch has no default, so compilers can warn about an enumerator without a case.
 */
#include "ui/dialogs/dialog_type.h"

QString toString(DialogType type)
{
    // Stays empty for a value outside the enumerators, which is possible because types travel as
    // ints; the result is then just the prefix and its dot.
    const char *name = "";
    switch (type) {
    case DialogType::infoAlert:
        name = "infoAlert";
        break;
    case DialogType::patientName:
        name = "patientName";
        break;
    case DialogType::transcriptExcerpt:
        name = "transcriptExcerpt";
        break;
    case DialogType::startSession:
        name = "startSession";
        break;
    case DialogType::transcriptQuotePicker:
        name = "transcriptQuotePicker";
        break;
    case DialogType::installApp:
        name = "installApp";
        break;
    case DialogType::consentWarning:
        name = "consentWarning";
        break;
    case DialogType::inviteLinkInfo:
        name = "inviteLinkInfo";
        break;
    case DialogType::uploadingChunks:
        name = "uploadingChunks";
        break;
    case DialogType::cancelSeries:
        name = "cancelSeries";
        break;
    case DialogType::searchPalette:
        name = "searchPalette";
        break;
    }
    return QStringLiteral("DialogType.") + QLatin1String(name);
}
