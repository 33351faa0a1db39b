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
#include "services/shell/connectivity_service.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Sending tramos: one queue per session, in order, a few sends at a time
// across every session, with retries, a wait for the connection and the
// computer kept awake while audio is on its way.

namespace {

bool isHttpFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<int> conflictStatusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &failure) {
        if (failure.response())
            return failure.response()->status;
    } catch (...) {
    }
    return std::nullopt;
}

bool isMissingFile(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileError &failure) {
        return failure.isPathNotFound() || !QFileInfo::exists(failure.path());
    } catch (...) {
        return false;
    }
}

} // namespace

// ---- Sending ----------------------------------------------------------------------------------

void TramoUploadQueueService::bind(QString sesionId, std::optional<QString> pacienteId,
                                   std::optional<QString> pacienteNombre, bool parallel)
{
    Queue queue = _takeQueue(sesionId, pacienteId, pacienteNombre, parallel);
    queue->owner = _currentAccount();
    queue->parallel = parallel;
    if (!queue->pacienteId)
        queue->pacienteId = pacienteId;
    if (!queue->pacienteNombre)
        queue->pacienteNombre = pacienteNombre;
    queue->draining = false;
    queue->finalized = false;
    queue->serverFinalized = false;
    queue->finalizing = false;
    queue->finishedBefore = false;
    queue->serverGone = false;
    queue->live = true;
    queue->totalTramos.reset();
    queue->duracionGrabadaSeg.reset();
    queue->items.clear();
    _activeSesionId = sesionId;
    _bump();
}

void TramoUploadQueueService::enqueue(TramoUpload tramo)
{
    Queue queue = _activeQueue();
    if (!queue || queue->items.count(tramo.indice))
        return;
    if (!tramo.enqueuedAtMs)
        tramo.enqueuedAtMs = _steadyMs();
    queue->items.emplace(tramo.indice, std::make_shared<TramoUpload>(std::move(tramo)));
    // A minute given up earlier in this recording (the server away or
    // refusing for a while) goes out again with the next one, before it.
    _repend(*queue);
    _bump();
    core::spawn(_pump(queue), "TramoUploadQueueService._pump");
}

bool TramoUploadQueueService::_repend(_SessionQueue &queue)
{
    bool any = false;
    for (const auto &[indice, tramo] : queue.items) {
        if (tramo->state != TramoQueueState::fallido || tramo->noAudio)
            continue;
        tramo->state = TramoQueueState::pendiente;
        tramo->attempts = 0;
        any = true;
    }
    return any;
}

void TramoUploadQueueService::retryFailed(const QString &sesionId)
{
    Queue queue = _queueOf(sesionId);
    if (!queue || queue->serverFinalized || queue->serverGone || !_isOwn(*queue))
        return;
    if (_repend(*queue))
        _bump();
    wakeUploads();
}

core::Task<> TramoUploadQueueService::_pump(Queue queue)
{
    if (queue->serverFinalized || queue->serverGone)
        co_return;
    if (_startSends(queue))
        co_await _maybeFinalize(queue);
}

TramoUploadQueueService::Tramo TramoUploadQueueService::_nextTramo(const _SessionQueue &queue) const
{
    for (const auto &[indice, tramo] : queue.items)
        if (tramo->state == TramoQueueState::pendiente && _previousSettled(queue, indice))
            return tramo;
    return Tramo();
}

bool TramoUploadQueueService::_startSends(const Queue &queue)
{
    // Another account's recording waits, sealed, for its owner; one whose
    // session the server no longer has waits for the therapist.
    if (queue->serverFinalized || queue->serverGone || !_isOwn(*queue))
        return false;
    const int limit = queue->draining ? 1 : kSlots;
    while (queue->inFlight < limit) {
        Tramo next = _nextTramo(*queue);
        if (!next)
            return true;
        if (_sendsUnderWay >= kSendLimit)
            return false;
        next->state = TramoQueueState::subiendo;
        ++queue->inFlight;
        ++_sendsUnderWay;
        _syncWakelock();
        _bump();
        core::spawn(_send(queue, next, queue->generation), "TramoUploadQueueService._send");
    }
    return false;
}

void TramoUploadQueueService::_fillSlots()
{
    if (_sendsUnderWay >= kSendLimit)
        return;
    const Queue active = _activeQueue();
    if (active)
        _startSends(active);
    const QStringList order = _order;
    for (const QString &sesionId : order) {
        if (_sendsUnderWay >= kSendLimit)
            return;
        if (Queue queue = _queueOf(sesionId); queue && queue != active)
            _startSends(queue);
    }
}

bool TramoUploadQueueService::_previousSettled(const _SessionQueue &queue, int indice) const
{
    if (queue.parallel && !queue.draining)
        return true;
    if (indice == 0)
        return true;
    const auto previous = queue.items.find(indice - 1);
    if (previous == queue.items.end())
        return true;
    return previous->second->isSettled();
}

core::Task<std::optional<QByteArray>> TramoUploadQueueService::_bytesFor(Queue queue, Tramo tramo)
{
    if (tramo->audio && !tramo->audio->isEmpty()) {
        // A copy: what co_return names is moved from, and the tramo keeps its
        // audio for a retry.
        std::optional<QByteArray> bytes = *tramo->audio;
        co_return bytes;
    }
    if (!tramo->path)
        co_return std::nullopt;
    if (!_store) {
        QFile file(*tramo->path);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        co_return file.readAll();
    }
    // The store keeps the audio sealed: only it can open the file. A missing
    // file means the audio is gone; an altered one fails the send.
    std::exception_ptr failure;
    try {
        QByteArray bytes = co_await _store->readChunk(queue->sesionId, tramo->indice);
        co_return bytes;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isMissingFile(failure))
        co_return std::nullopt;
    std::rethrow_exception(failure);
}

core::Task<> TramoUploadQueueService::_send(Queue queue, Tramo tramo, int generation)
{
    const auto alive = _alive.guard();
    std::exception_ptr failure;
    try {
        co_await _sendOnce(queue, tramo, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // The slot is free only now, whatever became of the queue meanwhile (a
    // retry of the session resets its count while this send was still out).
    _sendsUnderWay = std::max(0, _sendsUnderWay - 1);
    _fillSlots();
    if (failure)
        std::rethrow_exception(failure);
}

core::Task<> TramoUploadQueueService::_sendOnce(Queue queue, Tramo tramo, int generation)
{
    const auto alive = _alive.guard();
    ++tramo->attempts;
    std::exception_ptr failure;
    try {
        const std::optional<QByteArray> bytes = co_await _bytesFor(queue, tramo);
        if (!alive)
            co_return;
        // The session ended while the audio was being read: the tramo waits
        // for its owner, never goes out without a session or with another's.
        if (!_isOwn(*queue)) {
            --tramo->attempts;
            if (tramo->state == TramoQueueState::subiendo)
                tramo->state = TramoQueueState::pendiente;
            _release(queue, tramo, generation);
            co_return;
        }
        if (!bytes || bytes->isEmpty()) {
            tramo->noAudio = true;
            tramo->state = TramoQueueState::fallido;
            co_await _persistChunkState(queue, tramo);
            if (!alive)
                co_return;
            _release(queue, tramo, generation);
            co_return;
        }

        const models::SubirTramoResult result =
            co_await _api.subirTramo(*bytes, queue->sesionId, tramo->indice, tramo->audioInicioMs, tramo->audioFinMs,
                                     tramo->tieneVoz, tramo->tramoSegundos);
        if (!alive)
            co_return;
        if (!_isCurrentSend(*queue, *tramo, generation))
            co_return;
        _isOffline = false;
        queue->refused = false;

        if (_shouldMarkEnviado(result)) {
            co_await _markDelivered(queue, tramo, result.tramo);
        } else if (_isTerminalConflict(result) || (result.statusCode == 200 && queue->draining)) {
            co_await _markFailed(queue, tramo);
        } else {
            // An answer of the server: the full wait applies, whatever a
            // probe says about the network.
            co_await _retryRule(queue, tramo, false);
        }
        if (!alive)
            co_return;
        _release(queue, tramo, generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    co_await _handleSendFailure(queue, tramo, generation, failure);
}

core::Task<> TramoUploadQueueService::_handleSendFailure(Queue queue, Tramo tramo, int generation,
                                                         std::exception_ptr error)
{
    const auto alive = _alive.guard();
    if (!_isCurrentSend(*queue, *tramo, generation))
        co_return;
    const bool connectionFailure = ConnectivityService::isOfflineError(error);
    if (connectionFailure)
        _isOffline = true;
    else if (isHttpFailure(error))
        _isOffline = false;
    // The server answered and would not take the tramo (a 409 is its own
    // verdict on that tramo, and a 404 asks whether the session itself is
    // gone: neither is a refusal of the audio). A refusal speaks of this
    // session only: another one may only be slow.
    const std::optional<int> status = conflictStatusOf(error);
    if (connectionFailure)
        queue->refused = false;
    else if (isHttpFailure(error))
        queue->refused = status && *status >= 400 && *status != 409 && *status != 404;
    qCDebug(lcUploadQueue) << "Tramo" << tramo->indice << "failed:" << core::errorText(error);

    std::exception_ptr again;
    try {
        if (_isSessionNotFound(error)) {
            const bool gone = co_await _confirmServerGone(queue);
            if (!alive)
                co_return;
            if (gone) {
                // Sending it again can never help: the tramo keeps its audio
                // and waits, with the rest, for the therapist to decide.
                tramo->state = TramoQueueState::pendiente;
                co_await _persistChunkState(queue, tramo);
            } else {
                // The server still has the session: the tramo goes again.
                co_await _retryRule(queue, tramo, false);
            }
        } else if (std::optional<models::TramoDto> adopted = _adoptConflictException(error)) {
            co_await _markDelivered(queue, tramo, adopted);
        } else if (conflictStatusOf(error) == 409) {
            co_await _markFailed(queue, tramo);
        } else {
            co_await _retryRule(queue, tramo, connectionFailure);
        }
        if (!alive)
            co_return;
        _release(queue, tramo, generation);
        co_return;
    } catch (...) {
        again = std::current_exception();
    }
    if (!alive)
        co_return;
    _release(queue, tramo, generation);
    std::rethrow_exception(again);
}

bool TramoUploadQueueService::_isSessionNotFound(const std::exception_ptr &error)
{
    return conflictStatusOf(error) == 404;
}

core::Task<bool> TramoUploadQueueService::_confirmServerGone(Queue queue)
{
    const auto alive = _alive.guard();
    if (queue->serverGone)
        co_return true;
    // One question at a time for a session: the tramos in flight that were
    // answered "not found" together wait for the same answer.
    if (!queue->goneCheck || queue->goneCheck->isSettled())
        queue->goneCheck = std::make_shared<core::SharedTask<bool>>(_askWhetherGone(queue));
    const std::shared_ptr<core::SharedTask<bool>> check = queue->goneCheck;
    const bool gone = co_await check->result();
    if (!alive)
        co_return false;
    co_return gone;
}

core::Task<bool> TramoUploadQueueService::_askWhetherGone(Queue queue)
{
    const auto alive = _alive.guard();
    const QString sesionId = queue->sesionId;
    const _ServerStanding standing = co_await _askServerStanding(sesionId);
    if (!alive)
        co_return false;
    if (standing != _ServerStanding::gone) {
        qCDebug(lcUploadQueue)
            << "A tramo or finish was answered \"not found\"; the server still has its session, or could not say";
        co_return false;
    }
    _markServerGone(queue);
    co_return true;
}

bool TramoUploadQueueService::isServerGone() const
{
    const Queue queue = _activeQueue();
    return queue && queue->serverGone;
}

void TramoUploadQueueService::_markServerGone(const Queue &queue)
{
    if (queue->serverGone)
        return;
    queue->serverGone = true;
    _finishRetries.erase(queue->sesionId);
    qCWarning(lcUploadQueue).noquote()
        << QStringLiteral("The server no longer has a recorded session; its audio stays on this computer");
    _syncWakelock();
    _bump();
}

bool TramoUploadQueueService::_shouldMarkEnviado(const models::SubirTramoResult &result)
{
    return (result.statusCode == 200 || result.statusCode == 409) && result.tramo &&
           models::isTramoSafeOnServer(result.tramo->estado());
}

bool TramoUploadQueueService::_isTerminalConflict(const models::SubirTramoResult &result)
{
    return result.statusCode == 409 || (result.statusCode == 200 && !result.tramo);
}

std::optional<models::TramoDto> TramoUploadQueueService::_adoptConflictException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &failure) {
        const auto &response = failure.response();
        if (!response || response->status != 409 || !response->bodyIsObject())
            return std::nullopt;
        try {
            const core::JsonReader reader(*response->body);
            std::optional<core::JsonReader> record = reader.optObj("tramo");
            if (!record)
                record = reader.optObj("Tramo");
            if (!record)
                return std::nullopt;
            models::TramoDto tramo = models::TramoDto::fromJson(*record);
            if (models::isTramoSafeOnServer(tramo.estado()))
                return tramo;
        } catch (...) {
            // A body that cannot be read holds no record.
        }
    } catch (...) {
    }
    return std::nullopt;
}

core::Task<> TramoUploadQueueService::_markDelivered(Queue queue, Tramo tramo, std::optional<models::TramoDto> record)
{
    tramo->tramo = record;
    tramo->state = TramoQueueState::enviado;
    tramo->audio.reset();
    co_await _persistChunkState(queue, tramo);
    if (!_store)
        co_return;
    try {
        co_await _store->deleteChunk(queue->sesionId, tramo->indice);
    } catch (...) {
        // A file the disk will not let go of is removed with its session.
        qCDebug(lcUploadQueue) << "Deleting delivered tramo" << tramo->indice
                               << "failed:" << core::errorText(std::current_exception());
    }
}

core::Task<> TramoUploadQueueService::_markFailed(Queue queue, Tramo tramo)
{
    tramo->state = TramoQueueState::fallido;
    co_await _persistChunkState(queue, tramo);
}

core::Task<> TramoUploadQueueService::_retryRule(Queue queue, Tramo tramo, bool afterConnectionFailure)
{
    // The session ended under this send: the tramo waits for its owner, with
    // no wait of its own holding the computer awake.
    if (!_isOwn(*queue)) {
        tramo->state = TramoQueueState::pendiente;
        co_await _persistChunkState(queue, tramo);
        co_return;
    }
    if (queue->draining || tramo->attempts < kMaxAttempts) {
        tramo->state = TramoQueueState::pendiente;
        co_await _persistChunkState(queue, tramo);
        _bump();
        co_await _backoff(tramo->attempts, afterConnectionFailure);
    } else {
        co_await _markFailed(queue, tramo);
    }
}

core::Task<> TramoUploadQueueService::_persistChunkState(Queue queue, Tramo tramo)
{
    if (!_store)
        co_return;
    // The manifest only mirrors what this queue knows. A disk that is full or
    // read-only must not turn a delivered tramo back into one to send again
    // (nor a waiting one into a failure): the next write brings it up to date.
    try {
        co_await _store->updateChunkState(queue->sesionId, tramo->indice, tramo->state, tramo->attempts);
    } catch (...) {
        qCDebug(lcUploadQueue) << "Saving the state of tramo" << tramo->indice
                               << "failed:" << core::errorText(std::current_exception());
    }
}

bool TramoUploadQueueService::_isCurrentSend(const _SessionQueue &queue, const TramoUpload &tramo, int generation)
{
    if (queue.generation == generation)
        return true;
    const auto carried = queue.carriedSends.find(tramo.indice);
    return carried != queue.carriedSends.end() && carried->second == generation;
}

void TramoUploadQueueService::_release(Queue queue, Tramo tramo, int generation)
{
    if (!_isCurrentSend(*queue, *tramo, generation))
        return;
    if (queue->generation != generation)
        queue->carriedSends.erase(tramo->indice);
    queue->inFlight = std::max(0, queue->inFlight - 1);
    _syncWakelock();
    _bump();
    if (tramo->state != TramoQueueState::subiendo)
        core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
}

core::Task<> TramoUploadQueueService::_backoff(int attempts, bool afterConnectionFailure)
{
    const auto alive = _alive.guard();
    const qint64 delay = std::min<qint64>(kBackoffBaseMs << std::clamp(attempts, 0, 16), kBackoffCapMs);
    auto signal = std::make_shared<core::VoidPromise>();
    _wakeSignal = signal;
    core::TimerHandle timer = _scheduler.once(delay, [signal] { signal->resolve(); });
    // Only a wait for the network may end early when the server can be
    // reached again; after an answer of the server the whole delay applies,
    // so a failing server is not hammered.
    if (afterConnectionFailure)
        core::spawn(_waitForConnectivity(signal), "TramoUploadQueueService._waitForConnectivity");
    co_await signal->wait();
    if (!alive)
        co_return;
    timer.cancel();
    if (_wakeSignal == signal)
        _wakeSignal.reset();
}

core::Task<> TramoUploadQueueService::_waitForConnectivity(std::shared_ptr<core::VoidPromise> wait)
{
    const auto alive = _alive.guard();
    if (!_probe) {
        wait->resolve();
        co_return;
    }
    while (!wait->isSettled()) {
        bool reachable = false;
        try {
            reachable = co_await _probe();
        } catch (...) {
            reachable = false;
        }
        if (!alive || wait->isSettled())
            co_return;
        if (reachable) {
            wait->resolve();
            co_return;
        }
        co_await _scheduler.sleep(kProbePauseMs);
        if (!alive)
            co_return;
    }
}

void TramoUploadQueueService::wakeUploads()
{
    if (_wakeSignal && !_wakeSignal->isSettled())
        _wakeSignal->resolve();
    _fillSlots();
    const QStringList order = _order;
    for (const QString &sesionId : order) {
        if (Queue queue = _queueOf(sesionId))
            core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    }
}

core::Task<> TramoUploadQueueService::waitForCapacity()
{
    const auto alive = _alive.guard();
    while (true) {
        Queue queue = _activeQueue();
        if (!queue)
            co_return;
        const auto busy = std::count_if(queue->items.begin(), queue->items.end(), [](const auto &entry) {
            return entry.second->state == TramoQueueState::pendiente ||
                   entry.second->state == TramoQueueState::subiendo;
        });
        if (busy < kCapacity)
            co_return;
        co_await _scheduler.sleep(kPollMs);
        if (!alive)
            co_return;
    }
}

core::Task<> TramoUploadQueueService::drainUntilSuccess(std::optional<QString> sesionId)
{
    const auto alive = _alive.guard();
    Queue queue = sesionId ? _queueOf(*sesionId) : _activeQueue();
    if (!queue)
        co_return;
    queue->draining = true;
    std::exception_ptr failure;
    try {
        while (queue->inFlight > 0) {
            co_await _scheduler.sleep(kPollMs);
            if (!alive)
                co_return;
        }
        for (const auto &[indice, tramo] : queue->items) {
            if (tramo->state != TramoQueueState::enviado)
                tramo->state = TramoQueueState::pendiente;
        }
        _bump();
        // A drain ends with the session of the recording's account: the rest
        // waits on this computer for its owner.
        while (!queue->items.empty() && !_sessionDrained(*queue) && _isOwn(*queue) && !queue->serverGone) {
            co_await _pump(queue);
            if (!alive)
                co_return;
            const bool idle = queue->inFlight == 0 &&
                std::none_of(queue->items.begin(), queue->items.end(), [](const auto &entry) {
                    return entry.second->state == TramoQueueState::subiendo ||
                           entry.second->state == TramoQueueState::pendiente;
                });
            if (idle)
                break;
            co_await _scheduler.sleep(kPollMs);
            if (!alive)
                co_return;
        }
        co_await _maybeFinalize(queue);
        // The last tramo's own release may have started the finish already,
        // and then _maybeFinalize returned at once: a drain ends with the
        // recording's finish answered (or failed), not while it is under way.
        while (queue->finalizing && _isOwn(*queue)) {
            co_await _scheduler.sleep(kPollMs);
            if (!alive)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    queue->draining = false;
    if (failure)
        std::rethrow_exception(failure);
}

void TramoUploadQueueService::_syncWakelock()
{
    bool busy = false;
    for (const Queue &queue : std::as_const(_queues)) {
        if ((!_isOwn(*queue) || queue->serverGone) && queue->inFlight == 0)
            continue;
        if (queue->inFlight > 0 || queue->finalizing)
            busy = true;
        for (const auto &[indice, tramo] : queue->items)
            if (tramo->state == TramoQueueState::pendiente || tramo->state == TramoQueueState::subiendo)
                busy = true;
        if (busy)
            break;
    }
    if (!_wakeLock)
        return;
    try {
        if (busy && !_wakeLockHeld) {
            _wakeLock->acquire();
            _wakeLockHeld = true;
        } else if (!busy && _wakeLockHeld) {
            _wakeLock->release();
            _wakeLockHeld = false;
        }
    } catch (...) {
        // Keeping the computer awake is a courtesy, never a reason to fail.
    }
}

QList<TramoUpload> TramoUploadQueueService::items() const
{
    QList<TramoUpload> copy;
    if (Queue queue = _activeQueue())
        for (const auto &[indice, tramo] : queue->items)
            copy.append(*tramo);
    return copy;
}

bool TramoUploadQueueService::isDrained() const
{
    Queue queue = _activeQueue();
    return !queue || _sessionDrained(*queue);
}

int TramoUploadQueueService::missingCount() const
{
    Queue queue = _activeQueue();
    if (!queue)
        return 0;
    return int(std::count_if(queue->items.begin(), queue->items.end(),
                             [](const auto &entry) { return entry.second->state != TramoQueueState::enviado; }));
}

bool TramoUploadQueueService::isUploading() const
{
    for (const Queue &queue : std::as_const(_queues)) {
        if (!_isOwn(*queue))
            continue;
        for (const auto &[indice, tramo] : queue->items)
            if (tramo->state == TramoQueueState::subiendo)
                return true;
    }
    return false;
}
