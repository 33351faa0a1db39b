/*
 * Adapts the concrete upload queue to the PendingUploadsSource interface, so code that reads
 * pending sessions does not depend on the queue's class.
 */
#pragma once

#include "app_export.h"
#include "services/recording/pending_uploads_source.h"

class TramoUploadQueueService;

// The upload queue as a source of pending sessions.
class APP_EXPORT QueuePendingUploads : public PendingUploadsSource
{
public:
    explicit QueuePendingUploads(TramoUploadQueueService &queue) : _queue(queue) {}

    QList<models::PendingSessionUpload> pendingSessions() const override;
    std::optional<models::PendingSessionUpload> pendingForSesion(const QString &sesionId) const override;
    std::optional<models::PendingSessionUpload> pendingForPaciente(const QString &pacienteId) const override;
    QMetaObject::Connection subscribe(QObject *context, std::function<void()> onChange) override;

private:
    // Held by reference and not owned: the queue must still exist whenever a method is called.
    TramoUploadQueueService &_queue;
};
