#include "ui/views/recording/session_recording/finished_uploads.h"

#include "core/dialog_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_data.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_model.h"

core::Task<std::optional<UploadsAfterFinish>> settleFinishedUploads(TramoUploadQueueService *queue,
                                                                     core::DialogService *dialogs,
                                                                     std::optional<QString> sesionId,
                                                                     core::AliveToken::Guard screen,
                                                                     QPointer<const QObject> asker)
{
    const int missing = queue->missingCount();
    bool background = false;
    if (missing >= 1) {
        core::DialogRequest request;
        request.title = QStringLiteral("Procesando audio");
        // Where the minutes still to send wait: a disk that stopped taking
        // the recording left some or all of them in memory only.
        request.description =
            AudioPlaceTexts::finishDescription(UploadingChunksDialogModel::unsentAudioPlace(queue->items()));
        request.data = QVariant::fromValue(UploadingChunksDialogData{missing});
        request.barrierDismissible = false;
        request.asker = asker;
        const std::optional<core::DialogResponse> response =
            co_await dialogs->showCustomDialog(int(DialogType::uploadingChunks), request);
        if (!screen)
            co_return std::nullopt;
        background = response && !response->confirmed;
        // The dialog also closes once every minute has been tried and given
        // up (a server that refuses them all), or the server says it no
        // longer has the session. Waiting for the drain then
        // would hold the page on "Finalizando…" with nothing on screen for as
        // long as the server refuses: the minutes go on in the background and
        // the pending list says what is wrong.
        if (!background && queue->missingCount() > 0)
            background = true;
    }
    if (background) {
        core::spawn(queue->drainUntilSuccess(sesionId), "SessionRecordingViewModel.drain");
    } else {
        // Also with every tramo sent: the drain then only closes the recording
        // on the server, and until that answer the session still counts as
        // pending, which would send the therapist to the pending list instead
        // of the note.
        co_await queue->drainUntilSuccess(sesionId);
        if (!screen)
            co_return std::nullopt;
    }
    const UploadsAfterFinish result = background ? UploadsAfterFinish::background : UploadsAfterFinish::waited;
    co_return result;
}

ScreenAfterFinish screenAfterFinish(UploadsAfterFinish uploads, const QList<models::PendingSessionUpload> &pending,
                                    bool sessionGone)
{
    if (uploads == UploadsAfterFinish::background || !pending.isEmpty() || sessionGone)
        return ScreenAfterFinish::pendingUploads;
    return ScreenAfterFinish::note;
}
