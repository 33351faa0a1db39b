#include "services/recording/tramo_upload_queue_service.h"

#include "services/recording/tramo_minutes.h"

#include <algorithm>

// Summaries: what the screens show of the sessions still to process.

// ---- Summaries ------------------------------------------------------------------------------

models::PendingUploadStatus TramoUploadQueueService::_statusFor(const _SessionQueue &queue, int *delivered) const
{
    using models::PendingUploadStatus;
    // One walk over the tramos: the summaries of every stored session are
    // made on each change of any queue.
    int sent = 0;
    bool failed = false;
    bool sending = false;
    bool settled = true;
    bool unsent = false;
    for (const auto &[indice, tramo] : queue.items) {
        sent += tramo->state == TramoQueueState::enviado;
        unsent = unsent || (tramo->state != TramoQueueState::enviado && !tramo->noAudio);
        failed = failed || tramo->state == TramoQueueState::fallido;
        sending = sending || tramo->state == TramoQueueState::subiendo;
        settled = settled && tramo->isSettled();
    }
    if (delivered)
        *delivered = sent;
    if (queue.finalizing)
        return PendingUploadStatus::finalizando;
    if (_isOffline)
        return PendingUploadStatus::sinConexion;
    // A server that refuses the audio is no progress, however often a drain
    // sends the same minutes again: the card asks for a retry.
    if (failed || (queue.refused && unsent))
        return PendingUploadStatus::error;
    if (sending || queue.inFlight > 0)
        return PendingUploadStatus::subiendo;
    if (!queue.finalized)
        return PendingUploadStatus::enCola;
    // "Finalizando" only while the finish call runs or another one is due;
    // once they have all failed, the therapist is asked to retry.
    if (settled && _finishPossible(queue))
        return queue.finishFailures >= kMaxFinishAttempts ? PendingUploadStatus::error
                                                          : PendingUploadStatus::finalizando;
    return PendingUploadStatus::enCola;
}

QList<models::PendingSessionUpload> TramoUploadQueueService::pendingSessions() const
{
    QList<models::PendingSessionUpload> summaries;
    summaries.reserve(_order.size());
    for (const QString &sesionId : _order) {
        const Queue queue = _queueOf(sesionId);
        // 1. Another account's recordings are not even counted; one the
        // server no longer has is listed on its own.
        if (!queue || queue->serverFinalized || queue->serverGone || !_isOwn(*queue))
            continue;
        // 2.
        const int total = queue->totalTramos ? *queue->totalTramos : _highestIndexPlusOne(*queue);
        if (total <= 0 && !queue->finalized)
            continue;
        // 3.
        models::PendingSessionUpload summary;
        summary.sesionId = queue->sesionId;
        summary.pacienteId = queue->pacienteId;
        summary.pacienteNombre = queue->pacienteNombre && !queue->pacienteNombre->trimmed().isEmpty()
            ? *queue->pacienteNombre
            : QStringLiteral("Sesión");
        if (queue->totalTramos)
            summary.totalTramos = *queue->totalTramos;
        else if (const int highest = _highestIndexPlusOne(*queue); highest >= 1)
            summary.totalTramos = highest;
        else
            summary.totalTramos = int(queue->items.size());
        summary.status = _statusFor(*queue, &summary.tramosEnviados);
        // Minutes as the recording page counts them; a tramo the queue does
        // not hold (yet) counts whole.
        int tramoSegundos = 60;
        for (const auto &[indice, tramo] : queue->items) {
            const int minutes = tramo_minutes::of(tramo->indice, tramo->audioFinMs, tramo->tramoSegundos);
            summary.totalMinutos += minutes;
            if (tramo->state == TramoQueueState::enviado)
                summary.minutosEnviados += minutes;
            tramoSegundos = tramo->tramoSegundos;
        }
        if (const int unheld = summary.totalTramos - int(queue->items.size()); unheld > 0)
            summary.totalMinutos += unheld * tramo_minutes::nominal(tramoSegundos);
        summary.startedAt = queue->startedAt;
        summary.duracionGrabadaSeg = queue->duracionGrabadaSeg;
        bool unsentOnDisk = false;
        bool unsentInMemory = false;
        for (const auto &[indice, tramo] : queue->items) {
            if (tramo->state == TramoQueueState::enviado || tramo->noAudio)
                continue;
            (tramo->path ? unsentOnDisk : unsentInMemory) = true;
        }
        summary.audioPlace = AudioPlaceTexts::placeOf(unsentOnDisk, unsentInMemory);
        summaries.append(summary);
    }
    return summaries;
}

QList<models::SessionGoneRecording> TramoUploadQueueService::recordingsGoneFromServer() const
{
    QList<models::SessionGoneRecording> gone;
    for (const QString &sesionId : _order) {
        const Queue queue = _queueOf(sesionId);
        // The recording being made says it on its own page until it ends.
        if (!queue || !queue->serverGone || !_isOwn(*queue) || (queue->live && !queue->finalized))
            continue;
        models::SessionGoneRecording recording;
        recording.sesionId = queue->sesionId;
        recording.pacienteNombre = queue->pacienteNombre && !queue->pacienteNombre->trimmed().isEmpty()
            ? *queue->pacienteNombre
            : QStringLiteral("Sesión");
        recording.startedAt = queue->startedAt;
        recording.duracionGrabadaSeg = queue->duracionGrabadaSeg;
        gone.append(recording);
    }
    return gone;
}

int TramoUploadQueueService::pendingUploadsCount() const
{
    return int(pendingSessions().size());
}

std::optional<models::PendingSessionUpload> TramoUploadQueueService::pendingForPaciente(const QString &pacienteId) const
{
    for (const models::PendingSessionUpload &summary : pendingSessions())
        if (summary.pacienteId == pacienteId)
            return summary;
    return std::nullopt;
}

std::optional<models::PendingSessionUpload> TramoUploadQueueService::pendingForSesion(const QString &sesionId) const
{
    for (const models::PendingSessionUpload &summary : pendingSessions())
        if (summary.sesionId == sesionId)
            return summary;
    return std::nullopt;
}

bool TramoUploadQueueService::isUploadLagging() const
{
    Queue queue = _activeQueue();
    if (!queue)
        return false;
    const qint64 now = _steadyMs();
    return std::any_of(queue->items.begin(), queue->items.end(), [now](const auto &entry) {
        const TramoUpload &tramo = *entry.second;
        return (tramo.state == TramoQueueState::pendiente || tramo.state == TramoQueueState::subiendo) &&
               tramo.enqueuedAtMs && now - *tramo.enqueuedAtMs >= kLagMs;
    });
}

UploadTrouble TramoUploadQueueService::uploadTrouble(const std::optional<QString> &sesionId) const
{
    bool unsent = false;
    bool refused = false;
    bool givenUp = false;
    bool gone = false;
    for (const QString &id : _order) {
        if (sesionId && id != *sesionId)
            continue;
        const Queue queue = _queueOf(id);
        if (!queue || queue->serverFinalized || !_isOwn(*queue))
            continue;
        // Nothing of it waits for the server any more.
        if (queue->serverGone) {
            gone = true;
            continue;
        }
        for (const auto &[indice, tramo] : queue->items) {
            // A tramo whose audio is gone can never be sent: nothing to wait for.
            if (tramo->state == TramoQueueState::enviado || tramo->noAudio)
                continue;
            unsent = true;
            refused = refused || queue->refused;
            givenUp = givenUp || tramo->state == TramoQueueState::fallido;
        }
    }
    if (unsent && _isOffline)
        return UploadTrouble::offline;
    // Only a session whose own audio the server refused: another that is
    // only slow has no trouble of its own.
    if (refused)
        return UploadTrouble::refused;
    if (unsent && givenUp)
        return UploadTrouble::failed;
    // Stored recordings that wait for the therapist rather than the server.
    if (gone)
        return UploadTrouble::sessionGone;
    const auto concerns = [&sesionId](const auto &recording) { return !sesionId || recording.sesionId == *sesionId; };
    if (std::any_of(_blocked.begin(), _blocked.end(), concerns))
        return UploadTrouble::diskRefused;
    if (std::any_of(_lostAudio.begin(), _lostAudio.end(), concerns))
        return UploadTrouble::audioLost;
    if (std::any_of(_unreadable.begin(), _unreadable.end(), concerns))
        return UploadTrouble::unreadable;
    if (std::any_of(_awaitingKey.begin(), _awaitingKey.end(), concerns))
        return UploadTrouble::keyOutOfReach;
    return UploadTrouble::none;
}

bool TramoUploadQueueService::isRefused() const
{
    return std::any_of(_queues.begin(), _queues.end(),
                       [this](const Queue &queue) { return queue->refused && _isOwn(*queue); });
}

void TramoUploadQueueService::_forgetRefusals()
{
    for (const Queue &queue : std::as_const(_queues))
        queue->refused = false;
}
