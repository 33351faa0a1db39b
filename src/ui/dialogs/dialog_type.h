#pragma once

#include "app_export.h"

#include <QString>

// The dialogs view models open through the dialog service, by type. The
// service knows them as ints: pass `int(DialogType::…)`.
enum class DialogType {
    infoAlert,
    patientName,
    transcriptExcerpt,
    startSession,
    transcriptQuotePicker,
    installApp,
    consentWarning,
    inviteLinkInfo,
    uploadingChunks,
    cancelSeries,
    searchPalette,
};

// "DialogType.infoAlert", ...
APP_EXPORT QString toString(DialogType type);
