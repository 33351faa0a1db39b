/*
 * Forwards each query to the upload queue and caches nothing, so an answer is what the queue
 * returns at that moment.
 */
#include "services/recording/queue_pending_uploads.h"

#include "services/recording/tramo_upload_queue_service.h"

QList<models::PendingSessionUpload> QueuePendingUploads::pendingSessions() const
{
    return _queue.pendingSessions();
}

std::optional<models::PendingSessionUpload> QueuePendingUploads::pendingForSesion(const QString &sesionId) const
{
    return _queue.pendingForSesion(sesionId);
}

std::optional<models::PendingSessionUpload> QueuePendingUploads::pendingForPaciente(const QString &pacienteId) const
{
    return _queue.pendingForPaciente(pacienteId);
}

QMetaObject::Connection QueuePendingUploads::subscribe(QObject *context, std::function<void()> onChange)
{
    // With `context` as the receiver, Qt runs the callback in that object's thread.
    return QObject::connect(&_queue, &TramoUploadQueueService::changed, context, std::move(onChange));
}
