/*
 * Maps each upload status to the exact spelling of its enumerator, as plain text without a type
 * prefix.
 */
#include "models/recording/pending_upload_status.h"

namespace models {

QString pendingUploadStatusName(PendingUploadStatus status)
{
    switch (status) {
    case PendingUploadStatus::enCola: return QStringLiteral("enCola");
    case PendingUploadStatus::subiendo: return QStringLiteral("subiendo");
    case PendingUploadStatus::finalizando: return QStringLiteral("finalizando");
    case PendingUploadStatus::sinConexion: return QStringLiteral("sinConexion");
    case PendingUploadStatus::error: return QStringLiteral("error");
    case PendingUploadStatus::listo: return QStringLiteral("listo");
    }
    // Reached just by a number cast to the enum that matches no enumerator; it reads as waiting.
    return QStringLiteral("enCola");
}

} // namespace models
