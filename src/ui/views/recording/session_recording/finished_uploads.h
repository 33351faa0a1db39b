#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/recording/pending_session_upload.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class TramoUploadQueueService;
namespace core {
class DialogService;
}

// How the uploads of a finished recording go on once "Finalizar" has told the
// queue its totals: to the end while the therapist waits, or in the background.
enum class UploadsAfterFinish { waited, background };

// The screen that follows a finished recording.
enum class ScreenAfterFinish { note, pendingUploads };

// Shows "Procesando audio" while tramos are still to send and drains the
// queue of `sesionId` (which ends with the recording closed on the server):
// waited for unless the therapist chose the background.
// None when the recording screen went away meanwhile (`screen` no longer holds).
// `asker` is the recording page's model: its question waits while another page covers it.
APP_EXPORT core::Task<std::optional<UploadsAfterFinish>>
settleFinishedUploads(TramoUploadQueueService *queue, core::DialogService *dialogs, std::optional<QString> sesionId,
                      core::AliveToken::Guard screen, QPointer<const QObject> asker);

// The pending uploads screen when the uploads go on in the background, any
// session still has audio to process, or the server no longer has this
// session (no note can come of it; its audio waits there to be discarded);
// the note of the session otherwise.
APP_EXPORT ScreenAfterFinish screenAfterFinish(UploadsAfterFinish uploads,
                                               const QList<models::PendingSessionUpload> &pending,
                                               bool sessionGone);
