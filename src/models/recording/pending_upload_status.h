#pragma once

#include "app_export.h"

#include <QString>

namespace models {

// Where a session with audio still to process stands. The order is part of
// the meaning: screens compare and label the values by position.
enum class PendingUploadStatus {
    enCola,      // waiting
    subiendo,    // uploading
    finalizando, // all audio delivered, finishing
    sinConexion, // no connection
    error,       // a tramo failed
    listo,       // done (never reported by the queue; for screens that label all six)
};

APP_EXPORT QString pendingUploadStatusName(PendingUploadStatus status);

} // namespace models
