#include "services/recording/tramo_upload_queue_service.h"

#include "core/http_failure.h"
#include "core/json.h"
#include "models/recording/subir_tramo_result.h"
#include "platform/durable_file.h"
#include "platform/wake_lock.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_log.h"

#include <algorithm>
#include <stdexcept>

// Finishing sessions: once every tramo of a finished recording is settled,
// the server is told the recording ended, with retries on a timer, and the
// session's folder goes.

core::Task<> TramoUploadQueueService::endInterruptedRecording(QString sesionId)
{
    const auto alive = _alive.guard();
    const Queue live = _queueOf(sesionId);
    if (!live || !live->live || live->finalized || !_store)
        co_return;
    // No longer the recording in progress: recovery may take it from here.
    live->live = false;
    const std::optional<SessionAudioManifest> manifest = co_await _store->readManifest(sesionId);
    if (!alive)
        co_return;
    if (!manifest || !_store->isPending(*manifest))
        co_return;
    co_await _hydrateFromManifest(*manifest);
    if (!alive)
        co_return;
    Queue queue = _queueOf(sesionId);
    if (!queue)
        co_return;
    _bump();
    core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
}

core::Task<> TramoUploadQueueService::markSessionFinalized(QString sesionId, int totalTramos, int duracionGrabadaSeg,
                                                           bool autoClosed, std::optional<QString> pacienteId,
                                                           std::optional<QString> pacienteNombre)
{
    const auto alive = _alive.guard();
    // 1-2. The queue now holds a finished recording.
    Queue queue = _takeQueue(sesionId, pacienteId, pacienteNombre, false);
    queue->live = false;
    queue->finalized = true;
    queue->totalTramos = totalTramos;
    queue->duracionGrabadaSeg = duracionGrabadaSeg;
    if (!queue->pacienteId)
        queue->pacienteId = pacienteId;
    if (!queue->pacienteNombre)
        queue->pacienteNombre = pacienteNombre;

    if (_store) {
        // 3. The manifest learns the totals; a failure here is not the
        // therapist's problem: the queue still holds them.
        try {
            co_await _store->markFinalized(sesionId, totalTramos, duracionGrabadaSeg, autoClosed);
        } catch (...) {
            qCDebug(lcUploadQueue) << "Finishing the manifest failed";
        }
        if (!alive)
            co_return;
        // 4. A tramo the manifest lists but the queue lost track of.
        const std::optional<SessionAudioManifest> manifest = co_await _store->readManifest(sesionId);
        if (!alive)
            co_return;
        if (manifest) {
            const bool lostTrack = std::any_of(manifest->chunks.begin(), manifest->chunks.end(),
                                               [&](const SessionAudioChunk &c) { return !queue->items.count(c.indice); });
            if (lostTrack) {
                co_await _hydrateFromManifest(*manifest);
                if (!alive)
                    co_return;
            }
        }
        // A minute whose file could not be written during the recording is
        // cut again from the raw recording before the session is finished
        // without it.
        co_await _backfillMissingFromPcm(queue);
        if (!alive)
            co_return;
    }
    // 5.
    _bump();
    core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
}

bool TramoUploadQueueService::_sessionDrained(const _SessionQueue &queue) const
{
    return std::all_of(queue.items.begin(), queue.items.end(), [](const auto &entry) { return entry.second->isSettled(); });
}

bool TramoUploadQueueService::_finishPossible(const _SessionQueue &queue) const
{
    if (!queue.finalized || queue.serverFinalized || queue.serverGone)
        return false;
    if (!_sessionDrained(queue) || !queue.totalTramos || !queue.duracionGrabadaSeg)
        return false;
    return std::none_of(queue.items.begin(), queue.items.end(), [](const auto &entry) {
        return entry.second->state == TramoQueueState::fallido && !entry.second->noAudio;
    });
}

core::Task<> TramoUploadQueueService::_maybeFinalize(Queue queue)
{
    const auto alive = _alive.guard();
    if (queue->finalizing || !_isOwn(*queue) || !_finishPossible(*queue))
        co_return;

    queue->finalizing = true;
    _finishRetries.erase(queue->sesionId);
    _bump();
    // A recording rebuilt from the disk may have been finished by the run
    // that stored it: the server is asked before it is finished at all.
    bool failed = false;
    bool notFound = false;
    bool asked = true;
    if (queue->recovered && !queue->serverAsked) {
        asked = co_await _learnWhatServerHolds(queue);
        if (!alive)
            co_return;
    }
    try {
        if (!asked || queue->serverGone)
            throw std::runtime_error("the server's standing of the session is not known");
        // Already finished: only what follows the finish is left to do.
        if (!queue->finishedBefore) {
            const models::TranscripcionDto finished =
                co_await _api.finalizar(queue->sesionId, *queue->totalTramos, *queue->duracionGrabadaSeg);
            Q_UNUSED(finished);
            if (!alive)
                co_return;
        }
        queue->serverFinalized = true;
        queue->finishFailures = 0;
        // The server has the recording now. A disk that no longer takes
        // writes (full, read-only) cannot record that, nor delete the folder:
        // the note is watched all the same, and the queue stays in memory,
        // finished, so that nothing rebuilds the session from its stale
        // folder and sends it, or its finish, a second time.
        bool folderGone = !_store;
        if (_store) {
            try {
                co_await _store->markServerFinalized(queue->sesionId);
            } catch (...) {
                qCDebug(lcUploadQueue) << "Noting the finished session in its folder failed:"
                                       << core::errorText(std::current_exception());
            }
            if (!alive)
                co_return;
        }
        // The finish may be answered after its account signed out (it goes
        // on across a sign-out): the note is then watched for that account,
        // at its next sign-in, never for whoever is signed in by now. A
        // recording finished in an earlier run had its note watched then.
        if (_watchNote && !queue->finishedBefore)
            core::spawn(_watchNote(queue->sesionId, queue->pacienteNombre, queue->owner),
                        "NotaGeneracionWatcherService.watch");
        if (_store) {
            try {
                co_await _store->deleteSession(queue->sesionId);
                folderGone = true;
            } catch (...) {
                qCDebug(lcUploadQueue) << "Deleting the finished session's folder failed:"
                                       << core::errorText(std::current_exception());
            }
            if (!alive)
                co_return;
        }
        if (folderGone && _queueOf(queue->sesionId) == queue)
            _removeQueue(queue->sesionId);
    } catch (...) {
        notFound = _isSessionNotFound(std::current_exception());
        failed = true;
        qCDebug(lcUploadQueue) << "Finishing the session on the server failed:"
                               << core::errorText(std::current_exception());
    }
    if (!alive)
        co_return;
    // A session the server says it no longer has is never finished: it
    // waits for the therapist instead of being tried again. One it still
    // has is finished again shortly, as after any failure.
    if (notFound) {
        co_await _confirmServerGone(queue);
        if (!alive)
            co_return;
    }
    if (failed)
        failed = !queue->serverFinalized && !queue->serverGone;
    queue->finalizing = false;
    // The server did not take the finish: the audio is all there, so another
    // call is due shortly, and after the last one the session shows its error
    // instead of "Finalizando" for ever.
    if (failed) {
        ++queue->finishFailures;
        _scheduleFinishRetry(queue);
    }
    _syncWakelock();
    _bump();
}

void TramoUploadQueueService::_scheduleFinishRetry(const Queue &queue)
{
    if (queue->finishFailures >= kMaxFinishAttempts || _queueOf(queue->sesionId) != queue)
        return;
    const qint64 delay =
        std::min<qint64>(kBackoffBaseMs << std::clamp(queue->finishFailures, 0, 16), kBackoffCapMs);
    const std::weak_ptr<_SessionQueue> weak = queue;
    _finishRetries[queue->sesionId] = _scheduler.once(delay, [this, weak] {
        const Queue due = weak.lock();
        if (!due || _queueOf(due->sesionId) != due)
            return;
        _finishRetries.erase(due->sesionId);
        core::spawn(_maybeFinalize(due), "TramoUploadQueueService._maybeFinalize");
    });
}
