#pragma once

#include "app_export.h"
#include "models/recording/pending_session_upload.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// What a screen reads of the sessions whose audio is still on its way: the
// pending sessions in the queue's order, the one of a session or of a patient,
// and a notification on every change. The upload queue is the product source;
// tests script their own.
class APP_EXPORT PendingUploadsSource
{
public:
    virtual ~PendingUploadsSource();

    virtual QList<models::PendingSessionUpload> pendingSessions() const = 0;
    virtual std::optional<models::PendingSessionUpload> pendingForSesion(const QString &sesionId) const = 0;
    virtual std::optional<models::PendingSessionUpload> pendingForPaciente(const QString &pacienteId) const = 0;
    // Calls `onChange` on every change until `context` is destroyed or the
    // connection is dropped.
    virtual QMetaObject::Connection subscribe(QObject *context, std::function<void()> onChange) = 0;
};
